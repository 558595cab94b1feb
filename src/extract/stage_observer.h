// Publishes the extraction's working images to an optional observer. With no
// observer set, Publish is a single branch.
#pragma once

#include "image/row_image.h"
#include "zentrova/debug.h"

namespace zentrova {

struct StageObserver {
  ZentrovaStageObserver callback = nullptr;
  void* user = nullptr;

  void Publish(const char* stage, const RowImage& image) const {
    if (callback != nullptr && !image.empty()) {
      callback(stage, image.width(), image.height(), image.data(), user);
    }
  }
};

}  // namespace zentrova
