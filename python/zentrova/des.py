"""DES of 8-byte blocks, as the library's DESEncode1, DESEncode0 and DESDecode."""

from __future__ import annotations

import ctypes

from . import _native
from ._buffers import buffer as _buffer

__all__ = ["des_encode0", "des_encode1", "des_decode"]


def _des_block(data, what):
    return _buffer(data, 8, what)


def des_encode1(block: bytes, key: bytes) -> bytes:
    """DES encryption of one 8-byte block under an 8-byte key.

    >>> zentrova.des_encode1(bytes.fromhex("0123456789ABCDEF"), bytes.fromhex("133457799BBCDFF1")).hex()
    '85e813540f0ab405'
    """
    output = (ctypes.c_uint8 * 8)()
    _native.library().DESEncode1(_des_block(block, "block"), output, _des_block(key, "key"))
    return bytes(output)


def des_encode0(data: bytes, key: bytes) -> bytes:
    """DES encryption of up to 8 bytes, padded with 0xFA to a block.

    >>> zentrova.des_decode(zentrova.des_encode0(b"abc", key), key)
    (b'abc\\xfa\\xfa\\xfa\\xfa\\xfa', 3)
    """
    data = bytes(data)
    if len(data) > 8:
        raise ValueError("DESEncode0 takes at most 8 bytes")
    block = _buffer(data.ljust(8, b"\xfa"))
    output = (ctypes.c_uint8 * 8)()
    _native.library().DESEncode0(block, output, _des_block(key, "key"), len(data))
    return bytes(output)


def des_decode(block: bytes, key: bytes) -> tuple[bytes, int]:
    """DES decryption of one block: (the 8 bytes, the length before the first 0xFA)."""
    output = (ctypes.c_uint8 * 8)()
    length = _native.library().DESDecode(_des_block(block, "block"), output,
                                         _des_block(key, "key"))
    return bytes(output), length
