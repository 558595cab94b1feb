"""The module's result codes are the library's, and so are their texts."""

import re

import zentrova
from zentrova import _results

from conftest import ROOT


def header_codes():
    text = (ROOT / "include" / "zentrova" / "result.h").read_text()
    return {m[1]: int(m[2]) for m in re.finditer(r"ZENTROVA_([A-Z0-9_]+)\s*=\s*(-?[0-9]+)", text)}


def test_codes_are_those_of_the_header():
    assert _results.CODES == header_codes()
    for name, value in _results.CODES.items():
        assert getattr(zentrova, name) == value, name


def test_errors_carry_the_library_text_and_the_code_name():
    error = zentrova.ZentrovaError(zentrova.SEARCH_BUSY)
    assert str(error) == f"{zentrova.result_name(zentrova.SEARCH_BUSY)} (SEARCH_BUSY, result -401)"
    assert (error.code, error.name) == (-401, "SEARCH_BUSY")
    assert all(zentrova.code_name(value) == name for name, value in _results.CODES.items())
    assert zentrova.code_name(-400) == "UNKNOWN"
    texts = {zentrova.result_name(value) for value in _results.CODES.values()}
    assert len(texts) == len(_results.CODES)
    assert "unknown result" not in texts
