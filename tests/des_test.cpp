/*
 * Checks the DES functions on eight-byte blocks, mostly written as hex strings. DESEncode1
 * encrypts a full block, DESEncode0 first fills a short one up with 0xFA bytes, and DESDecode
 * reverses both and returns the number of bytes before the first 0xFA. Known answers, round trips,
 * padding lengths and calls with a single buffer for input and output are covered.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "zentrova/zentrova.h"

namespace {

using Block = std::array<uint8_t, 8>;

// Reads two digits for each byte, first byte first. A string that runs out before the eighth pair
// makes substr or std::stoi throw, and digits after the sixteenth are ignored.
Block Hex(const std::string& hex) {
  Block block{};
  for (size_t i = 0; i < 8; ++i) block[i] = uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return block;
}

Block Encrypt(const Block& plain, const Block& key) {
  Block out{};
  DESEncode1(plain.data(), out.data(), key.data());
  return out;
}

// Published known answers: each also decrypts back to its plaintext.
TEST(Des, KnownAnswers) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
      {"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
  };
  for (const Case& c : cases) {
    const Block key = Hex(c.key), plain = Hex(c.plain);
    EXPECT_EQ(Encrypt(plain, key), Hex(c.cipher)) << c.key << " " << c.plain;
    Block back{};
    // The length is 8 because none of these plaintexts contains 0xFA.
    EXPECT_EQ(DESDecode(Hex(c.cipher).data(), back.data(), key.data()), 8);
    EXPECT_EQ(back, plain) << c.key;
  }
}

// A chain of 1000 encryptions, each feeding the next plaintext and altering
// the key, reaches the value an independent implementation gives: this
// exercises every S-box entry and the whole key schedule, not a few paths.
TEST(Des, ChainedEncryptionsReachTheReferenceValue) {
  Block key = Hex("0123456789ABCDEF"), block{};
  for (int i = 0; i < 1000; ++i) {
    const Block cipher = Encrypt(block, key);
    Block back{};
    // The returned length is left out of the comparison: from the second round on, block is a
    // ciphertext, and a 0xFA byte in it would shorten the length although all bytes come back.
    DESDecode(cipher.data(), back.data(), key.data());
    ASSERT_EQ(back, block) << i;
    // The key may change only after the decryption, which needs the key that produced cipher.
    for (int k = 0; k < 8; ++k) key[k] ^= cipher[k];
    block = cipher;
  }
  EXPECT_EQ(block, Hex("7ADA9CBBC7732E67"));
  EXPECT_EQ(key, Hex("9C4D9F20A874DA57"));
}

TEST(Des, ParityBitsOfTheKeyAreIgnored) {
  const Block plain = Hex("0123456789ABCDEF");
  Block key = Hex("133457799BBCDFF1");
  const Block expected = Encrypt(plain, key);
  // DES uses 56 of the 64 key bits. The lowest bit of each byte is parity, so flipping all eight
  // leaves the cipher as it was.
  for (uint8_t& byte : key) byte ^= 0x01;
  EXPECT_EQ(Encrypt(plain, key), expected);
  key[3] ^= 0x02;  // a real key bit does matter
  EXPECT_NE(Encrypt(plain, key), expected);
}

// Lengths are clamped to 0..8: a negative one encrypts eight padding bytes just as 0 does, and 9
// gives the same block as 8.
TEST(Des, PaddedEncryptionAndDecodedLength) {
  const Block key = Hex("133457799BBCDFF1");
  const Block input = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  struct Case {
    int32_t len;
    const char* cipher;  // encryption of the first min(len, 8) bytes padded with 0xFA
    int32_t decoded;
  } cases[] = {
      {0, "A229FBD256D0869E", 0},
      {-1, "A229FBD256D0869E", 0},
      {-2147483647 - 1, "A229FBD256D0869E", 0},
      {3, "A3804CBB41D4CE3A", 3},
      {8, nullptr, 8},
      {9, nullptr, 8},
  };
  for (const Case& c : cases) {
    Block out{};
    EXPECT_EQ(DESEncode0(input.data(), out.data(), key.data(), c.len), 0);
    // A null cipher stands for a full block without padding, which must equal the output of
    // DESEncode1.
    EXPECT_EQ(out, c.cipher ? Hex(c.cipher) : Encrypt(input, key)) << c.len;
    Block back{};
    EXPECT_EQ(DESDecode(out.data(), back.data(), key.data()), c.decoded) << c.len;
    // Decoding writes the padding bytes too; only the returned length tells where the data ends.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(back[i], i < c.decoded ? input[i] : 0xFA) << c.len;
  }
}

// Padding is recognised by value alone, so data containing 0xFA is reported short: 2 here although
// all eight bytes come back, and 0 once the first byte is 0xFA.
TEST(Des, DecodedLengthStopsAtTheFirstPaddingByte) {
  const Block key = Hex("0E329232EA6D0D73");
  Block plain = {1, 2, 0xFA, 4, 0xFA, 6, 7, 8};
  Block back{};
  EXPECT_EQ(DESDecode(Encrypt(plain, key).data(), back.data(), key.data()), 2);
  EXPECT_EQ(back, plain);
  plain[0] = 0xFA;
  EXPECT_EQ(DESDecode(Encrypt(plain, key).data(), back.data(), key.data()), 0);
}

TEST(Des, InputAndOutputMayBeTheSameBuffer) {
  const Block key = Hex("133457799BBCDFF1");
  Block buffer = Hex("0123456789ABCDEF");
  DESEncode1(buffer.data(), buffer.data(), key.data());
  EXPECT_EQ(buffer, Hex("85E813540F0AB405"));
  DESDecode(buffer.data(), buffer.data(), key.data());
  EXPECT_EQ(buffer, Hex("0123456789ABCDEF"));
  Block short_input = {'x', 'y', 0, 0, 0, 0, 0, 0};
  Block expected{};
  DESEncode0(short_input.data(), expected.data(), key.data(), 2);
  // The separate result has to be made first, as this call overwrites its own input.
  DESEncode0(short_input.data(), short_input.data(), key.data(), 2);
  EXPECT_EQ(short_input, expected);
}

}  // namespace
