/*
 * Looks up a direction code's percentage in a constant table whose second sixty entries repeat the
 * first, so codes 60 apart share a factor.
 */
#include "image/density_scales.h"

#include "image/direction_kernels.h"

namespace zentrova {
namespace {

// clang-format off
constexpr uint8_t kDensityDirectionFactor[kDirectionCodes] = {
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93,
    92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81,
    80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91,
    92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100,
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93,
    92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81,
    80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91,
    92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100,
};
// clang-format on

}  // namespace

int DensityDirectionFactor(int code) {
  // The range test must precede the indexing, since a negative or too large code would read
  // outside the table. Code 30 gives 78, code 90 too.
  return code >= 0 && code < kDirectionCodes ? kDensityDirectionFactor[code] : 100;
}

}  // namespace zentrova
