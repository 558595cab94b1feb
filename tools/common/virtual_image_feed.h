// Feeding libfprint's virtual image device, so that the whole capture path
// (libfprint, its image device layer, GetFinger) runs without a scanner.
//
// The device listens on the Unix socket that FP_VIRTUAL_IMAGE names when
// libfprint creates its context; a feeder connects and sends the width and
// height as two native 32-bit integers, then the 8-bit rows.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace zentrova_tools {

// Connects to the device at socket_path, retrying until it listens, patience
// runs out or stop (if given) turns true, and sends one width x height
// image. A negative width is one of the device's commands instead, with
// height as its argument and no rows (-1: the scan is to be retried, -2: a
// device error with that code). Returns "" once sent, otherwise what went
// wrong.
std::string FeedVirtualImage(const std::string& socket_path, const uint8_t* pixels, int width,
                             int height, std::chrono::milliseconds patience,
                             const std::atomic<bool>* stop = nullptr);

// A virtual image device for this process: FP_VIRTUAL_IMAGE points at a
// socket in a fresh private folder while the object lives (libfprint
// contexts created meanwhile list the device), and Feed sends one image
// from a thread of its own.
class VirtualImageFeed {
 public:
  VirtualImageFeed();
  VirtualImageFeed(const VirtualImageFeed&) = delete;
  VirtualImageFeed& operator=(const VirtualImageFeed&) = delete;
  // Waits for the feeder, unsets the variable and removes the folder.
  ~VirtualImageFeed();

  // Why the folder could not be made; "" when the feed is ready.
  const std::string& error() const { return error_; }
  const std::string& socket_path() const { return socket_path_; }

  // Starts sending the image once the device listens.
  void Feed(std::vector<uint8_t> pixels, int width, int height,
            std::chrono::milliseconds patience = std::chrono::seconds(10));
  // Waits for the feeder: "" when the image went out, otherwise why not.
  std::string Finish();
  // Gives up waiting for the device (after a capture that failed), then Finish.
  std::string Stop();

 private:
  std::string error_;
  std::string folder_;
  std::string socket_path_;
  std::string feed_result_;
  std::atomic<bool> stop_{false};
  std::thread feeder_;
};

}  // namespace zentrova_tools
