// make-samples: draws the synthetic fingerprint images bundled in samples/.
//
// Each "finger" is a ridge pattern given directly by its phase: concentric,
// slightly elliptic rings around a core with a spiral twist, plus a few phase
// vortices (each adds one ridge ending or bifurcation where it sits). Every
// impression of a finger is the same pattern seen through its own rotation
// and shift, with its own sensor noise and contact area, so that impressions
// of one finger match and different fingers do not. The images are made once
// and committed; this program documents how and lets anyone make them again:
//   make-samples OUTPUT_FOLDER
// The generator uses floating point freely: it is not part of the library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pgm_io.h"

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 320;
constexpr double kPi = 3.14159265358979323846;

struct Vortex {
  double x, y, sign;
};

struct Finger {
  double cx, cy;  // core, in finger coordinates
  double period;  // ridge period in pixels
  double squash;  // vertical stretch of the rings
  double twist;   // spiral turns of the rings
  double wobble;  // phase of a slow distortion of the rings
  std::vector<Vortex> vortices;
};

struct Impression {
  double angle_deg, dx, dy;  // finger placed rotated and shifted on the sensor
  double contact_rx, contact_ry;
  double noise;
  unsigned seed;
};

Finger MakeFinger(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Finger f;
  f.cx = 140 + 30 * (u(rng) - 0.5);
  f.cy = 150 + 40 * (u(rng) - 0.5);
  f.period = 8.0 + 1.5 * u(rng);
  f.squash = 1.15 + 0.35 * u(rng);
  f.twist = double(int(u(rng) * 3) - 1);  // whole turns keep the phase continuous
  f.wobble = 2 * kPi * u(rng);
  const int n = 14 + int(u(rng) * 8);
  for (int i = 0; i < n; ++i) {
    double r = 35 + 95 * u(rng);
    double a = 2 * kPi * u(rng);
    f.vortices.push_back(
        {f.cx + r * std::cos(a), f.cy + 1.2 * r * std::sin(a), u(rng) < 0.5 ? -1.0 : 1.0});
  }
  return f;
}

double Phase(const Finger& f, double x, double y) {
  const double ex = x - f.cx;
  const double ey = (y - f.cy) / f.squash;
  const double r0 = std::sqrt(ex * ex + ey * ey);
  const double r =
      r0 + 5 * std::sin(r0 / 23 + f.wobble) * std::cos(std::atan2(ey, ex) * 2 - f.wobble);
  double phase = 2 * kPi * r / f.period + f.twist * std::atan2(ey, ex);
  for (const Vortex& v : f.vortices) phase += v.sign * std::atan2(y - v.y, x - v.x);
  return phase;
}

std::vector<uint8_t> Render(const Finger& f, const Impression& imp) {
  std::mt19937 rng(imp.seed);
  std::normal_distribution<double> noise(0.0, imp.noise);
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
  const double a = imp.angle_deg * kPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Sensor pixel back into finger coordinates.
      const double sx = x - kWidth / 2.0 - imp.dx, sy = y - kHeight / 2.0 - imp.dy;
      const double fx = c * sx + s * sy + kWidth / 2.0;
      const double fy = -s * sx + c * sy + kHeight / 2.0;
      const double ex = (fx - f.cx) / imp.contact_rx, ey = (fy - f.cy) / imp.contact_ry;
      const double edge = std::sqrt(ex * ex + ey * ey);  // 1 at the rim of the contact area
      const double contact = std::clamp((1.1 - edge) / 0.15, 0.0, 1.0);
      const double ridge = std::tanh(2.2 * std::cos(Phase(f, fx, fy))) / std::tanh(2.2);
      const double value = 255 - contact * (120 + 95 * ridge) + noise(rng);
      pixels[size_t(y) * kWidth + x] = uint8_t(std::clamp(std::lround(value), 0L, 255L));
    }
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-samples OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int kFingers = 3, kImpressions = 3;
  for (int fi = 0; fi < kFingers; ++fi) {
    const Finger finger = MakeFinger(1000 + 17 * fi);
    std::mt19937 rng(77 + fi);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int ii = 0; ii < kImpressions; ++ii) {
      Impression imp{ii == 0 ? 0.0 : 12 * u(rng), ii == 0 ? 0.0 : 14 * u(rng),
                     ii == 0 ? 0.0 : 14 * u(rng), 120 + 10 * u(rng),
                     150 + 10 * u(rng),           10.0 + 4 * u(rng),
                     unsigned(500 + 10 * fi + ii)};
      const std::string path =
          folder + "/finger" + std::to_string(fi + 1) + "_" + std::to_string(ii + 1) + ".pgm";
      const std::vector<uint8_t> pixels = Render(finger, imp);
      if (!zentrova_io::WritePgm(path, kWidth, kHeight, pixels.data())) {
        std::fprintf(stderr, "make-samples: cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
  }
  return 0;
}
