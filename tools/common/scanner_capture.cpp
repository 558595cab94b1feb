/*
 * Runs one GetFinger call into fresh buffers, optionally against a virtual device. That device
 * must exist before GetFinger runs, and it lives until the function returns.
 */
#include "scanner_capture.h"

#include <optional>

#include "tool_error.h"
#include "virtual_image_feed.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

ScannerCapture CaptureFromScanner(int port, const GrayImage* feed) {
  std::optional<VirtualImageFeed> device;
  if (feed != nullptr) {
    device.emplace();
    if (!device->error().empty()) throw ToolError("--feed", device->error(), kExitFailure);
    device->Feed(feed->pixels, feed->width, feed->height);
  }
  ScannerCapture capture;
  capture.image.assign(size_t(ZENTROVA_IMAGE_WIDTH) * ZENTROVA_IMAGE_HEIGHT, 255);
  capture.feature.assign(ZENTROVA_TEMPLATE_SIZE, 0);
  capture.result = GetFinger(port, capture.image.data(), capture.feature.data());
  // Ends the feeder's wait if nothing connected, and collects its error text.
  if (device) capture.feed_error = device->Stop();
  return capture;
}

}  // namespace zentrova_tools
