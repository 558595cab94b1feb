/*
 * Plays the sensor's part for a virtual image device: a background thread connects to the device's
 * Unix socket and sends one image. The constructor makes a private folder and publishes the socket
 * path in FP_VIRTUAL_IMAGE, so it must run before the device is opened. Feed starts the thread,
 * and Stop or the destructor ends its wait and joins it.
 */
#include "virtual_image_feed.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zentrova_tools {

namespace {

std::string Failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Writes all of data; false on error (a device that closed the connection
// gives an error, not a signal).
bool SendAll(int socket, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // send may take only part of the data, so the loop advances by what was accepted: of 89600
    // bytes, 50000 sent leaves 39600.
    const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= size_t(sent);
  }
  return true;
}

}  // namespace

std::string FeedVirtualImage(const std::string& socket_path, const uint8_t* pixels, int width,
                             int height, std::chrono::milliseconds patience,
                             const std::atomic<bool>* stop) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, since the terminating zero needs a byte.
  if (socket_path.size() >= sizeof address.sun_path) return "socket path too long: " + socket_path;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);

  // The device creates its socket when it opens; until then (or while a
  // stale socket file from an earlier device is there) connecting fails.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int connection = -1;
  for (;;) {
    connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return Failure("socket");
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      break;
    // close may overwrite errno, so the reason is saved first and restored for Failure.
    const int reason = errno;
    close(connection);
    if (reason != ENOENT && reason != ECONNREFUSED) {
      errno = reason;
      return Failure("connecting to " + socket_path);
    }
    // Checked after an attempt, so even zero patience tries once.
    if (std::chrono::steady_clock::now() >= deadline || (stop != nullptr && *stop))
      return "no virtual image device listened on " + socket_path;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  const int32_t header[2] = {width, height};
  // A negative width sends the header alone.
  const size_t rows = width < 0 ? 0 : size_t(width) * size_t(height);
  const bool sent = SendAll(connection, header, sizeof header) && SendAll(connection, pixels, rows);
  const std::string result = sent ? "" : Failure("sending the image to " + socket_path);
  close(connection);
  return result;
}

VirtualImageFeed::VirtualImageFeed() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zentrova-feed-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = Failure("making a folder for the virtual device");
    return;
  }
  folder_ = pattern;
  socket_path_ = folder_ + "/device";
  setenv("FP_VIRTUAL_IMAGE", socket_path_.c_str(), 1);
}

VirtualImageFeed::~VirtualImageFeed() {
  // The thread uses this object's members and the socket path, so it is joined before either goes.
  Stop();
  if (folder_.empty()) return;
  unsetenv("FP_VIRTUAL_IMAGE");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void VirtualImageFeed::Feed(std::vector<uint8_t> pixels, int width, int height,
                            std::chrono::milliseconds patience) {
  // Assigning to a std::thread that is still joinable terminates the program, so an earlier feed
  // is waited for first.
  Finish();
  if (!error_.empty()) {
    feed_result_ = error_;
    return;
  }
  stop_ = false;
  feeder_ = std::thread([this, pixels = std::move(pixels), width, height, patience] {
    feed_result_ = FeedVirtualImage(socket_path_, pixels.data(), width, height, patience, &stop_);
  });
}

std::string VirtualImageFeed::Stop() {
  stop_ = true;
  return Finish();
}

std::string VirtualImageFeed::Finish() {
  // Joining first also makes feed_result_, which the thread writes, ready to read.
  if (feeder_.joinable()) feeder_.join();
  return feed_result_;
}

}  // namespace zentrova_tools
