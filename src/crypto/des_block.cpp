/*
 * Encrypts or decrypts one 8-byte block. The input bits are permuted and cut into a left and a
 * right half; sixteen rounds then mix the right half with a subkey into the left one, and a final
 * permutation leads back to bytes. The key schedule computes all the subkeys before the first
 * round, so decryption is the same loop reading them backwards. Apart from the constant tables
 * everything is held in local arrays, so no state survives a call.
 */
#include "crypto/des_block.h"

#include <array>
#include <cstring>

namespace zentrova {
namespace {

// Blocks and keys are worked on one byte per bit (0 or 1), bit 1 being the
// most significant bit of the first byte. Tables hold 1-based bit positions.

constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// Undoes kInitialPermutation: that table moves input bit 1 to place 40, and the first entry here
// fetches it from place 40 back to place 1.
constexpr uint8_t kFinalPermutation[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

// Widens 32 bits to 48 by repeating the outer bits of each group of four: bits 4 and 5 each appear
// twice, and the ends wrap round, with 32 first and 1 last.
constexpr uint8_t kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                      26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                      3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

// Multiples of 8 do not occur, which is how the low bit of each key byte drops out. The first 28
// entries fill one half and the last 28 the other.
constexpr uint8_t kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so after the last round both halves are back where they started.
constexpr uint8_t kLeftShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S1..S8, each 4 rows of 16.
constexpr uint8_t kSubstitution[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

using Bits64 = std::array<uint8_t, 64>;
using Bits56 = std::array<uint8_t, 56>;
using Bits48 = std::array<uint8_t, 48>;
using Bits32 = std::array<uint8_t, 32>;
using Subkeys = std::array<Bits48, 16>;

Bits64 Spread(const uint8_t* bytes) {
  Bits64 bits;
  for (int i = 0; i < 64; ++i) bits[i] = (bytes[i / 8] >> (7 - i % 8)) & 1;
  return bits;
}

// N comes from the table and M from the input, so one template widens, narrows and reorders.
// Entries must lie in 1..M.
template <size_t N, size_t M>
std::array<uint8_t, N> Permute(const std::array<uint8_t, M>& in, const uint8_t (&table)[N]) {
  std::array<uint8_t, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = in[table[i] - 1];
  return out;
}

// Rotates one 28-bit half of the key one position left.
void RotateHalf(uint8_t* half) {
  const uint8_t front = half[0];
  // The ranges overlap, which rules out memcpy, and the front bit has to be saved before this move
  // overwrites it.
  std::memmove(half, half + 1, 27);
  half[27] = front;
}

Subkeys KeySchedule(const uint8_t* key) {
  Bits56 halves = Permute(Spread(key), kPermutedChoice1);
  Subkeys subkeys;
  for (int round = 0; round < 16; ++round) {
    for (int shift = 0; shift < kLeftShifts[round]; ++shift) {
      // The halves turn separately, and no bit crosses from one to the other. The rotation carries
      // over from round to round, so the subkeys have to be made in ascending order.
      RotateHalf(halves.data());
      RotateHalf(halves.data() + 28);
    }
    subkeys[round] = Permute(halves, kPermutedChoice2);
  }
  return subkeys;
}

// f(R, K) = P(S(E(R) xor K)).
Bits32 RoundFunction(const Bits32& right, const Bits48& subkey) {
  Bits48 mixed = Permute(right, kExpansion);
  for (int i = 0; i < 48; ++i) mixed[i] ^= subkey[i];
  Bits32 substituted;
  for (int box = 0; box < 8; ++box) {
    const uint8_t* g = mixed.data() + 6 * box;
    // The outer two bits of a group pick the row and the inner four the column. For box 0, bits 0
    // 1 1 0 1 1 give row 1 and column 13, where the table holds 5, spread below as 0 1 0 1.
    const int row = 2 * g[0] + g[5];
    const int column = 8 * g[1] + 4 * g[2] + 2 * g[3] + g[4];
    const uint8_t value = kSubstitution[box][row][column];
    for (int bit = 0; bit < 4; ++bit) substituted[4 * box + bit] = (value >> (3 - bit)) & 1;
  }
  return Permute(substituted, kPermutation);
}

}  // namespace

void DesBlock(int mode, const uint8_t* input, const uint8_t* key, uint8_t* output) {
  const Bits64 permuted = Permute(Spread(input), kInitialPermutation);
  const Subkeys subkeys = KeySchedule(key);
  Bits32 left, right;
  std::memcpy(left.data(), permuted.data(), 32);
  std::memcpy(right.data(), permuted.data() + 32, 32);
  for (int round = 0; round < 16; ++round) {
    // Round 0 takes subkey 15 when decrypting and subkey 0 otherwise; a mode other than
    // kDesDecrypt therefore encrypts.
    const Bits48& subkey = subkeys[mode == kDesDecrypt ? 15 - round : round];
    const Bits32 f = RoundFunction(right, subkey);
    for (int i = 0; i < 32; ++i) left[i] ^= f[i];
    // The last round leaves the halves in place.
    if (round < 15) std::swap(left, right);
  }
  Bits64 joined;
  std::memcpy(joined.data(), left.data(), 32);
  std::memcpy(joined.data() + 32, right.data(), 32);
  const Bits64 result = Permute(joined, kFinalPermutation);
  // The loop below ors bits in, so the bytes have to start at zero. Clearing them only now, after
  // input and key have been read in full, is what lets output be the input buffer.
  std::memset(output, 0, 8);
  for (int i = 0; i < 64; ++i) output[i / 8] |= static_cast<uint8_t>(result[i] << (7 - i % 8));
}

}  // namespace zentrova
