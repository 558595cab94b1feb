#include "extract/minutiae/classify_pattern.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "extract/extract_types.h"
#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr uint8_t kRidge = 0;
constexpr uint8_t kWhite = 255;
constexpr int kMargin = 3;      // traces and probes stay this far inside the image
constexpr int kStartFirst = 6;  // distances along the forward line searched for a ridge
constexpr int kStartLast = 29;
constexpr int kBackDistance = 10;  // the back point lies this far behind the core
constexpr int kHistoryLength = 8;
constexpr int kRecordedPositions = 5;  // whitened again before the second trace
constexpr int kMaxTraceSteps = 1000;
constexpr int kSettleSteps = 30;      // moves before turning back can be judged
constexpr int kProjectionSlack = 10;  // in 1/1024 pixel along the forward vector
constexpr int kReturnGrowth = 6;
constexpr int kMaxDeadEnds = 3;
constexpr int kJumpReach = 30;   // probe offsets 0..29 along the jump line
constexpr int kJumpSettle = 20;  // moves after a jump before probing back
constexpr int kWalkLength = 100;
constexpr int kFollowSteps = 8;

struct Point {
  int x = 0;
  int y = 0;
};

Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
int64_t Dot(Point a, Point b) {
  return int64_t{a.x} * b.x + int64_t{a.y} * b.y;
}
int64_t SquaredLength(Point a) {
  return Dot(a, a);
}
// `point` + k x `unit` / 1024, each coordinate truncated.
Point Scaled(Point point, Point unit, int k) {
  return {point.x + k * unit.x / 1024, point.y + k * unit.y / 1024};
}

bool IsRidge(const RowImage& image, Point p) {
  return image.Contains(p.x, p.y) && image.At(p.x, p.y) == kRidge;
}

int RidgeNeighbours(const RowImage& image, Point p) {
  int count = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if ((dx != 0 || dy != 0) && IsRidge(image, {p.x + dx, p.y + dy})) ++count;
  return count;
}

bool InMargin(const RowImage& image, Point p) {
  return p.x >= kMargin && p.x <= image.width() - kMargin && p.y >= kMargin &&
         p.y <= image.height() - kMargin;
}

// The first ridge pixel of the 3 x 3 square around `centre`, rows from the top,
// each row from the left.
std::optional<Point> FirstRidgeInSquare(const RowImage& image, Point centre) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (IsRidge(image, {centre.x + dx, centre.y + dy}))
        return Point{centre.x + dx, centre.y + dy};
  return std::nullopt;
}

// A core seen from the tracer: forward vector (c, -s) scaled by 1024 and the
// back point behind it.
struct Core {
  Point at;
  int c = 0;
  int s = 0;
  Point back;
};

Core MakeCore(const TemplatePoint& point) {
  Core core;
  core.at = {point.x, point.y};
  core.c = FixedTrig(point.direction, kCosine);
  core.s = FixedTrig(point.direction, kSine);
  core.back = {point.x - core.c * kBackDistance / 1024, point.y + core.s * kBackDistance / 1024};
  return core;
}

// Result 0 (lost), 1 (came back around the core) or 2 (left the core, on
// `side` at `end`).
struct TraceEnd {
  int result = 0;
  int side = 0;
  Point end;
};

class Trace {
 public:
  Trace(RowImage& work, const RowImage& orientation, const FeatureTemplate& feature,
        const Core& core, Point start, int sign)
      : work_(work),
        orientation_(orientation),
        feature_(feature),
        core_(core),
        start_(start),
        p_(start) {
    const int radius = work.width() * 70 / 256;
    radius_squared_ = int64_t{radius} * radius;
    // As if the trace had arrived at the start moving along sign x (s, c).
    for (int z = 0; z < kHistoryLength; ++z) {
      const int back = kHistoryLength - z;
      history_[z] = {start.x - sign * (back * core.s / 1024),
                     start.y - sign * (back * core.c / 1024)};
    }
  }

  TraceEnd Run() {
    for (int steps = 0; steps < kMaxTraceSteps;) {
      if (recorded_ < kRecordedPositions) first_positions_[recorded_++] = p_;
      work_.At(p_.x, p_.y) = kWhite;
      const Point travel = p_ - history_[0];
      const std::optional<Point> next = BestStep(travel);
      const std::optional<TraceEnd> end = next ? Advance(*next, ++steps) : DeadEnd(travel);
      if (end) return *end;
    }
    return {};
  }

  int recorded() const { return recorded_; }
  Point recorded_position(int i) const { return first_positions_[i]; }

 private:
  int Side(Point e) const {
    const int64_t along =
        int64_t{e.y - core_.back.y} * core_.c + int64_t{e.x - core_.back.x} * core_.s;
    return along >= 1 ? 1 : -1;
  }
  TraceEnd Away() const { return {2, Side(p_), p_}; }
  // Lost when still within the radius of `from`, else away.
  TraceEnd EndWithin(Point from) const {
    return SquaredLength(p_ - from) <= radius_squared_ ? TraceEnd{} : Away();
  }

  // The ridge neighbour that best continues the travel vector.
  std::optional<Point> BestStep(Point travel) const {
    const int64_t n = SquaredLength(travel);
    std::optional<Point> best;
    int64_t best_score = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        const Point d{dx, dy};
        const Point q = p_ + d;
        if ((dx == 0 && dy == 0) || !IsRidge(work_, q)) continue;
        const int64_t g = Dot(travel, d);
        const int64_t sign = g > 0 ? 1 : (g < 0 ? -1 : 0);
        const int64_t score =
            n == 0 ? sign * 100000 : sign * (g * g * 10000 / (SquaredLength(d) * n));
        if (!best || score > best_score ||
            (score == best_score && score > 0 &&
             SquaredLength(q - history_[0]) > SquaredLength(*best - history_[0]))) {
          best = q;
          best_score = score;
        }
      }
    }
    return best;
  }

  std::optional<TraceEnd> Advance(Point next, int steps) {
    p_ = next;
    const Point r = p_ - core_.back;
    const int64_t along = int64_t{r.x} * core_.c - int64_t{r.y} * core_.s;
    if (along > kProjectionSlack && behind_) {
      if (Dot(r, behind_at_) < 0) return TraceEnd{1, 0, {}};
      if (IntSqrt(SquaredLength(r)) - IntSqrt(SquaredLength(behind_at_)) < kReturnGrowth)
        return TraceEnd{};
      return Away();
    }
    if (steps > kSettleSteps) {
      if (std::abs(r.x) < 3 && std::abs(r.y) < 3) return TraceEnd{};
      if (!behind_ && along < -kProjectionSlack) {
        behind_ = true;
        behind_at_ = r;
      }
    }
    if (!InMargin(work_, p_) || (orientation_.At(p_.x, p_.y) & kBackgroundBit))
      return EndWithin(start_);
    for (int z = 0; z + 1 < kHistoryLength; ++z) history_[z] = history_[z + 1];
    history_[kHistoryLength - 1] = p_;
    if (jumped_ && ++steps_since_jump_ > kJumpSettle) {
      ProbeBack();
      jumped_ = false;
    }
    return std::nullopt;
  }

  std::optional<TraceEnd> DeadEnd(Point travel) {
    if (++dead_ends_ > kMaxDeadEnds) return EndWithin(core_.back);
    const int m = std::max(std::abs(travel.x), std::abs(travel.y));
    if (m == 0) return TraceEnd{};
    jump_ = {-travel.y * 1024 / m, travel.x * 1024 / m};
    if (Dot(p_ - core_.back, jump_) < 0) jump_ = {-jump_.x, -jump_.y};
    jumped_ = true;
    steps_since_jump_ = 0;
    if (FarFromCentre() && AtMinutia(p_.x, p_.y, feature_) == 0) return EndWithin(core_.back);
    bool reached_edge = false;
    const int across = CountRidgePixels({history_[0].x > p_.x ? -1 : 1, 0}, reached_edge);
    if (across <= 2 && !reached_edge) {
      const int along = CountRidgePixels({0, history_[0].y > p_.y ? -1 : 1}, reached_edge);
      if (along < 3) return EndWithin(start_);
    }
    if (Jump()) return std::nullopt;
    return EndWithin(start_);
  }

  bool FarFromCentre() const {
    const int w = work_.width();
    const int h = work_.height();
    return 4 * std::abs(p_.x - w / 2) > 3 * w / 2 || 4 * std::abs(p_.y - h / 2) > 3 * h / 2;
  }

  // Ridge pixels among the 100 pixels after P in direction `step`, stopping
  // at the image edge (then `reached_edge` is set).
  int CountRidgePixels(Point step, bool& reached_edge) const {
    int count = 0;
    reached_edge = false;
    for (int k = 1; k <= kWalkLength; ++k) {
      const Point q{p_.x + k * step.x, p_.y + k * step.y};
      if (!work_.Contains(q.x, q.y)) {
        reached_edge = true;
        break;
      }
      if (work_.At(q.x, q.y) == kRidge) ++count;
    }
    return count;
  }

  // Moves P to `q` and the whole history with it.
  void MoveTo(Point q) {
    const Point offset = q - p_;
    for (Point& h : history_) h = h + offset;
    p_ = q;
  }

  // Looks along the jump line for a ridge pixel with more than one ridge
  // neighbour, whitening the lone pixels met on the way.
  bool Jump() {
    for (int k = 0; k < kJumpReach; ++k) {
      const Point centre = Scaled(p_, jump_, k);
      if (!InMargin(work_, centre)) return false;
      const std::optional<Point> q = FirstRidgeInSquare(work_, centre);
      if (!q) continue;
      if (RidgeNeighbours(work_, *q) > 1) {
        MoveTo(*q);
        return true;
      }
      work_.At(q->x, q->y) = kWhite;
    }
    return false;
  }

  // After a jump has settled, returns to the ridge it left when that ridge
  // resumes on the far side of the jump line.
  void ProbeBack() {
    for (int k = 0; k < kJumpReach; ++k) {
      const Point centre = Scaled(p_, jump_, -k);
      if (!InMargin(work_, centre)) return;
      const std::optional<Point> q = FirstRidgeInSquare(work_, centre);
      if (q && RidgeNeighbours(work_, *q) > 1) {
        MoveTo(*q);
        return;
      }
    }
  }

  RowImage& work_;
  const RowImage& orientation_;
  const FeatureTemplate& feature_;
  const Core& core_;
  const Point start_;
  Point p_;
  int64_t radius_squared_ = 0;
  std::array<Point, kHistoryLength> history_{};
  std::array<Point, kRecordedPositions> first_positions_{};
  int recorded_ = 0;
  int dead_ends_ = 0;
  bool behind_ = false;
  Point behind_at_;
  bool jumped_ = false;
  int steps_since_jump_ = 0;
  Point jump_;
};

// The first ridge pixel near the forward line, at 6..29 pixels from the core,
// that has more than one ridge neighbour; none when the line leaves the
// margin first.
std::optional<Point> FindStart(const RowImage& work, const Core& core) {
  for (int i = kStartFirst; i <= kStartLast; ++i) {
    const Point q{core.at.x + i * core.c / 1024, core.at.y - i * core.s / 1024};
    if (!InMargin(work, q)) return std::nullopt;
    const std::optional<Point> ridge = FirstRidgeInSquare(work, q);
    if (ridge && RidgeNeighbours(work, *ridge) > 1) return ridge;
  }
  return std::nullopt;
}

// Follows the skeleton from `end` for up to 8 steps, always to the last ridge
// neighbour (columns outer, rows inner), and checks that the ridge there runs
// within about 75 degrees of `axis` (scaled by 1024).
bool RunsAlong(const RowImage& skeleton, Point end, Point axis) {
  std::array<Point, kFollowSteps + 1> passed{};
  int count = 0;
  passed[count++] = end;
  const auto was_passed = [&](Point q) {
    for (int i = 0; i < count; ++i)
      if (passed[i].x == q.x && passed[i].y == q.y) return true;
    return false;
  };
  Point p = end;
  int steps = 0;
  for (; steps < kFollowSteps; ++steps) {
    std::optional<Point> next;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const Point q{p.x + dx, p.y + dy};
        if ((dx != 0 || dy != 0) && IsRidge(skeleton, q) && !was_passed(q)) next = q;
      }
    if (!next) break;
    p = *next;
    passed[count++] = p;
  }
  if (steps < 2) return false;
  const Point v = end - p;
  const int64_t along = Dot(v, axis);
  return along * along >= SquaredLength(v) * SquaredLength(axis) / 16;
}

int CombineTraces(const RowImage& skeleton, const Core& core, const TraceEnd& first,
                  const TraceEnd& second) {
  if (first.result == 1 && second.result == 1) return 1;
  if (first.result != 2 || second.result != 2) return 0;
  if (std::abs(first.end.x - second.end.x) <= 4 && std::abs(first.end.y - second.end.y) <= 4)
    return 0;
  if (first.side != second.side) return 2;
  if (first.side > 0) return RunsAlong(skeleton, first.end, {core.s, core.c}) ? 3 : 0;
  return RunsAlong(skeleton, second.end, {-core.s, -core.c}) ? 4 : 0;
}

int ClassifyCore(RowImage& work, const RowImage& skeleton, const RowImage& orientation,
                 const FeatureTemplate& feature, const Core& core) {
  CopyRowImage(work, skeleton);
  const std::optional<Point> start = FindStart(work, core);
  if (!start) return 0;
  Trace forward(work, orientation, feature, core, *start, 1);
  const TraceEnd first = forward.Run();
  if (first.result == 0) return 0;
  CopyRowImage(work, skeleton);
  for (int i = 0; i < forward.recorded(); ++i) {
    const Point p = forward.recorded_position(i);
    work.At(p.x, p.y) = kWhite;
  }
  const TraceEnd second = Trace(work, orientation, feature, core, *start, -1).Run();
  return CombineTraces(skeleton, core, first, second);
}

}  // namespace

int AtMinutia(int x, int y, const FeatureTemplate& feature) {
  for (int i = 0; i < feature.minutia_count; ++i) {
    const TemplateMinutia& m = feature.minutiae[i];
    if (m.x == x && m.y == y) return 1;
  }
  return 0;
}

int ClassifyPattern(const FeatureTemplate& feature, const RowImage& skeleton,
                    const RowImage& orientation, Workspace& workspace) {
  const Workspace::Scope scope(workspace);
  const int count = feature.singular_count;
  if (count == 0) return 0;
  std::optional<RowImage> work = NewRowImage(skeleton.width(), skeleton.height(), workspace);
  if (!work) return 0;
  int result = 0;
  int cores = 0;
  for (int k = 0; k < count; ++k) {
    const TemplatePoint& point = feature.singular[k];
    if (point.direction < 0) continue;
    ++cores;
    if (result == 0) result = ClassifyCore(*work, skeleton, orientation, feature, MakeCore(point));
  }
  return result > 1 && cores > 1 ? 0 : result;
}

}  // namespace zentrova
