// Test images of every supported format, written with the Debian libraries
// (stb_image_write, libtiff) rather than the decoders under test, and a few
// hand-made headers that claim huge images.
#pragma once

#include <stb/stb_image_write.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zentrova_test {

enum class ImageKind { kPng, kBmp, kJpeg, kPgm };

// An 8-bit image with `channels` interleaved samples per pixel.
inline bool WriteImage(ImageKind kind, const std::string& path, int width, int height,
                       int channels, const uint8_t* samples) {
  switch (kind) {
    case ImageKind::kPng:
      return stbi_write_png(path.c_str(), width, height, channels, samples, width * channels);
    case ImageKind::kBmp:
      return stbi_write_bmp(path.c_str(), width, height, channels, samples);
    case ImageKind::kJpeg:
      return stbi_write_jpg(path.c_str(), width, height, channels, samples, 100);
    case ImageKind::kPgm: {
      std::ofstream out(path, std::ios::binary);
      out << (channels == 1 ? "P5\n" : "P6\n") << width << " " << height << "\n255\n";
      out.write(reinterpret_cast<const char*>(samples), std::streamsize(width * height * channels));
      return bool(out);
    }
  }
  return false;
}

// A TIFF of 8- or 16-bit samples (host order), gray or RGB, with a resolution
// in dots per inch when dpi > 0.
inline bool WriteTiff(const std::string& path, int width, int height, int channels, int bits,
                      const void* samples, int dpi = 0, int photometric = -1) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               uint16_t(photometric >= 0 ? photometric
                                         : channels == 1 ? PHOTOMETRIC_MINISBLACK
                                                         : PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  if (dpi > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
  }
  const size_t row = size_t(width) * channels * (bits / 8);
  bool ok = true;
  for (int y = 0; y < height && ok; ++y)
    ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(static_cast<const uint8_t*>(samples) + row * y),
                           uint32_t(y), 0) >= 0;
  TIFFClose(tif);
  return ok;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutLittle(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutBig(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Headers claiming a side x side 8-bit gray image, followed by a few bytes
// of pixels at most.
inline std::vector<uint8_t> HugePgm(uint32_t side) {
  const std::string text = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
  std::vector<uint8_t> b(text.begin(), text.end());
  b.resize(b.size() + 64, 128);
  return b;
}

inline std::vector<uint8_t> HugePng(uint32_t side) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  PutBig(chunk, side);
  PutBig(chunk, side);
  chunk.insert(chunk.end(), {8, 0, 0, 0, 0});
  PutBig(b, 13);
  b.insert(b.end(), chunk.begin(), chunk.end());
  PutBig(b, uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))));
  // A little image data and the end, as a file that claims too much would have.
  const std::vector<uint8_t> idat = {'I', 'D', 'A', 'T', 0x78, 0x01, 0x01, 0x00, 0x00, 0xff, 0xff};
  PutBig(b, uint32_t(idat.size() - 4));
  b.insert(b.end(), idat.begin(), idat.end());
  PutBig(b, uint32_t(crc32(0, idat.data(), uInt(idat.size()))));
  const std::vector<uint8_t> iend = {'I', 'E', 'N', 'D'};
  PutBig(b, 0);
  b.insert(b.end(), iend.begin(), iend.end());
  PutBig(b, uint32_t(crc32(0, iend.data(), uInt(iend.size()))));
  return b;
}

inline std::vector<uint8_t> HugeBmp(uint32_t side) {
  std::vector<uint8_t> b = {'B', 'M'};
  PutLittle(b, 0, 4);        // file size (unused by readers)
  PutLittle(b, 0, 4);        // reserved
  PutLittle(b, 54 + 1024, 4);  // pixel data offset
  PutLittle(b, 40, 4);       // info header size
  PutLittle(b, side, 4);
  PutLittle(b, side, 4);
  PutLittle(b, 1, 2);  // planes
  PutLittle(b, 8, 2);  // bits per pixel
  for (int i = 0; i < 6; ++i) PutLittle(b, 0, 4);
  b.resize(b.size() + 1024 + 64, 0);
  return b;
}

inline std::vector<uint8_t> HugeTiff(uint32_t side) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  PutLittle(b, 8, 4);  // first directory
  const uint32_t entries[][3] = {
      {256, 4, side}, {257, 4, side}, {258, 3, 8},  {259, 3, 1},
      {262, 3, 1},    {273, 4, 200},  {278, 4, side},  {279, 4, side},
  };
  PutLittle(b, 8, 2);
  for (const auto& e : entries) {
    PutLittle(b, e[0], 2);
    PutLittle(b, e[1], 2);
    PutLittle(b, 1, 4);
    PutLittle(b, e[2], 4);
  }
  PutLittle(b, 0, 4);
  b.resize(264, 128);
  return b;
}

// A JPEG whose frame header is rewritten to claim side x side.
inline std::vector<uint8_t> HugeJpeg(const std::string& scratch, uint16_t side) {
  const std::vector<uint8_t> pixels(64, 128);
  WriteImage(ImageKind::kJpeg, scratch, 8, 8, 1, pixels.data());
  std::vector<uint8_t> b = ReadBytes(scratch);
  for (size_t i = 0; i + 8 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 5] = b[i + 7] = uint8_t(side >> 8);
      b[i + 6] = b[i + 8] = uint8_t(side);
      break;
    }
  return b;
}

}  // namespace zentrova_test
