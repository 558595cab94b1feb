// The ring of row copies that lets a stage rewrite an image in place while
// its windows still read the image as it was before the pass.
#pragma once

#include <cstdint>
#include <optional>

#include "image/plane.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// Copies of the most recent rows of an image, taken in row order before the
// pass overwrites them, in a plane of `capacity` rows used as a ring. Row(y)
// is valid while y is among the last `capacity` rows fetched.
class RowRing : WorkspaceView {
 public:
  // capacity is clipped to the image height. None when the workspace has no
  // room.
  static std::optional<RowRing> New(const RowImage& source, int capacity, Workspace& workspace);

  // Copies rows up to `last` (clipped to the image) that are not copied yet.
  void FetchThrough(int last);
  // Starts another pass over the image: the next fetch copies from row 0.
  void Restart() { fetched_ = 0; }
  const uint8_t* Row(int y) const { return rows_[y]; }
  // Row pointers indexed by image row, for code that walks a neighbourhood.
  const uint8_t* const* rows() const { return rows_; }

 private:
  const RowImage* source_ = nullptr;
  int fetched_ = 0;  // rows 0 .. fetched_ - 1 have been copied
  Plane<uint8_t> copies_;
  const uint8_t** rows_ = nullptr;
};

}  // namespace zentrova
