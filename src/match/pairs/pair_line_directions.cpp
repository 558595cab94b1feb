#include "match/pairs/pair_line_directions.h"

#include <cstring>

#include "image/arc_tangent.h"

namespace zentrova {
namespace {

constexpr int kLanes = 8;
using Lanes = int16_t __attribute__((vector_size(2 * kLanes)));
using ULanes = uint16_t __attribute__((vector_size(2 * kLanes)));

Lanes Load(const int16_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Lanes of all ones where mask is set take a, the others b.
Lanes Select(Lanes mask, Lanes a, Lanes b) {
  return (a & mask) | (b & ~mask);
}

}  // namespace

void PairLineDirections(const int16_t* dx, const int16_t* dy, int count, int16_t* out) {
  using arc_tangent_detail::kBinaryQuadrants;
  const uint8_t* angles = &kBinaryQuadrants.angle[0][0][0];
  int k = 0;
  for (; count - k >= kLanes; k += kLanes) {
    const Lanes x = Load(dx + k);
    const Lanes y = Load(dy + k);
    // |x| and |y|, where -32768 stays itself: taken as unsigned, it is
    // beyond 399 like every difference the lanes do not halve far enough.
    const Lanes e = (y ^ (y >> 15)) - (y >> 15);
    const Lanes f = (x ^ (x >> 15)) - (x >> 15);
    const auto outside = reinterpret_cast<ULanes>((reinterpret_cast<ULanes>(e) > 399) |
                                                  (reinterpret_cast<ULanes>(f) > 399));
    bool any = false;
    for (int i = 0; i < kLanes; ++i) any |= outside[i] != 0;
    if (any) {
      for (int i = 0; i < kLanes; ++i)
        out[k + i] = static_cast<int16_t>(BinaryPointDirection(dx[k + i], dy[k + i]));
      continue;
    }
    // Both halved once when the larger is above 49, twice above 99, three
    // times above 199.
    const Lanes m = Select(e > f, e, f);
    const Lanes once = m > 49, twice = m > 99, thrice = m > 199;
    Lanes he = Select(once, e >> 1, e), hf = Select(once, f >> 1, f);
    he = Select(twice, e >> 2, he);
    hf = Select(twice, f >> 2, hf);
    he = Select(thrice, e >> 3, he);
    hf = Select(thrice, f >> 3, hf);
    // The quadrant as BinaryPointDirection takes it: 2 left + ((dy >= 0) xor left).
    const Lanes left = (x < 0) & 1;
    const Lanes quadrant = 2 * left + (((y >= 0) & 1) ^ left);
    const Lanes index = quadrant * 2500 + he * 50 + hf;
    for (int i = 0; i < kLanes; ++i) out[k + i] = angles[index[i]];
  }
  for (; k < count; ++k) out[k] = static_cast<int16_t>(BinaryPointDirection(dx[k], dy[k]));
}

}  // namespace zentrova
