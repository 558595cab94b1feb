// Copies of the rows an in-place pass still has to read. A pass that rewrites
// row y once it no longer needs rows before y - behind copies each source row
// into a ring of `depth` buffers before it is rewritten, and reads the old
// values through rows(), an array of row pointers indexed by image row.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "image/row_image.h"

namespace zentrova {

class RowRing {
 public:
  // A ring of min(depth, image height) rows over `image`, or nothing when
  // memory runs out. The image must outlive the ring.
  static std::optional<RowRing> New(const RowImage& image, int depth);

  // Copies every row up to `last` (clipped to the image) that has not been
  // copied yet, in order. A row copied earlier than the last `depth` copies
  // is no longer valid in rows().
  void CopyThrough(int last);
  // Starts a new pass: the next CopyThrough copies from row 0 again.
  void Restart() { next_ = 0; }

  const uint8_t* const* rows() const { return rows_.get(); }

 private:
  const RowImage* image_ = nullptr;
  int depth_ = 0;
  int next_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  std::unique_ptr<const uint8_t*[]> rows_;
};

}  // namespace zentrova
