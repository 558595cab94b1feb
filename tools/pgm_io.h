// Reading and writing 8-bit binary PGM (P5) images, for the command-line
// program, the tests and the benchmarks. The library itself does no file I/O.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zentrova_io {

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row after row
};

namespace detail {
inline bool ReadToken(std::istream& in, std::string& token) {
  token.clear();
  int c;
  while ((c = in.get()) != EOF) {
    if (c == '#') {
      while ((c = in.get()) != EOF && c != '\n') {
      }
    } else if (!std::isspace(c)) {
      token.push_back(static_cast<char>(c));
      break;
    }
  }
  while ((c = in.peek()) != EOF && !std::isspace(c) && c != '#') token.push_back(char(in.get()));
  return !token.empty();
}
}  // namespace detail

// Reads a P5 image with a maximum value of 255; nothing on any error.
inline std::optional<GrayImage> ReadPgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string magic, w, h, maxval;
  if (!detail::ReadToken(in, magic) || magic != "P5") return std::nullopt;
  if (!detail::ReadToken(in, w) || !detail::ReadToken(in, h) || !detail::ReadToken(in, maxval))
    return std::nullopt;
  GrayImage image;
  try {
    image.width = std::stoi(w);
    image.height = std::stoi(h);
    if (std::stoi(maxval) != 255) return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  if (image.width <= 0 || image.height <= 0 || image.width > 8192 || image.height > 8192)
    return std::nullopt;
  in.get();  // the single white-space byte after the header
  image.pixels.resize(size_t(image.width) * image.height);
  in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
  if (in.gcount() != std::streamsize(image.pixels.size())) return std::nullopt;
  return image;
}

inline bool WritePgm(const std::string& path, int width, int height, const uint8_t* pixels) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out << "P5\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(pixels), std::streamsize(size_t(width) * height));
  return bool(out);
}

}  // namespace zentrova_io
