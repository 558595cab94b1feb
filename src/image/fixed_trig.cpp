#include "image/integer_math.h"

namespace zentrova {
namespace {

// 1024 x sin(k degrees), rounded to the nearest integer, k = 0..90.
constexpr int16_t kQuarterSine[91] = {
    0,    18,   36,   54,   71,   89,   107,  125,  143,  160,  178,  195, 213, 230, 248,  265,
    282,  299,  316,  333,  350,  367,  384,  400,  416,  433,  449,  465, 481, 496, 512,  527,
    543,  558,  573,  587,  602,  616,  630,  644,  658,  672,  685,  698, 711, 724, 737,  749,
    761,  773,  784,  796,  807,  818,  828,  839,  849,  859,  868,  878, 887, 896, 904,  912,
    920,  928,  935,  943,  949,  956,  962,  968,  974,  979,  984,  989, 994, 998, 1002, 1005,
    1008, 1011, 1014, 1016, 1018, 1020, 1022, 1023, 1023, 1024, 1024,
};

}  // namespace

int FixedTrig(int angle, int selector) {
  // Callers pass -360..359; reducing every angle into 0..359 keeps the table
  // lookup inside the table for any int.
  angle %= 360;
  if (angle < 0) angle += 360;
  const int quadrant = angle >= 90 ? angle / 90 : 0;
  const int a = angle >= 90 ? angle % 90 : angle;
  const int direct = kQuarterSine[a];
  const int complement = kQuarterSine[90 - a];
  if (selector == kSine) {
    switch (quadrant & 3) {
      case 0:
        return direct;
      case 1:
        return complement;
      case 2:
        return -direct;
      default:
        return -complement;
    }
  }
  switch (quadrant & 3) {
    case 0:
      return complement;
    case 1:
      return -direct;
    case 2:
      return -complement;
    default:
      return direct;
  }
}

}  // namespace zentrova
