#include "image_decoding.h"

#include <jpeglib.h>
#include <png.h>
#include <stb/stb_image.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "tool_error.h"
#include "zentrova/fit.h"

namespace zentrova_tools {

namespace {

namespace fs = std::filesystem;

enum class Format { kUnknown, kTiff, kPng, kJpeg, kBmp, kPnm, kAsciiPnm };

Format Recognise(const unsigned char* b, size_t n) {
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                 (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42)))
    return Format::kTiff;
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::kPng;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::kJpeg;
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return Format::kBmp;
  if (n >= 2 && b[0] == 'P' && (b[1] == '5' || b[1] == '6')) return Format::kPnm;
  if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '4') return Format::kAsciiPnm;
  return Format::kUnknown;
}

// The usual luma weights in 1/256 (77 + 150 + 29 = 256, so gray stays gray).
uint8_t Luma(int r, int g, int b) {
  return uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
}

// A sample with coverage `alpha` laid on white.
uint8_t OnWhite(int value, int alpha) {
  return uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

void CheckSize(const std::string& path, long long width, long long height) {
  if (width <= 0 || height <= 0)
    throw ToolError(path, "corrupt image header (size " + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
  if (width > ZENTROVA_FIT_MAX_SIDE || height > ZENTROVA_FIT_MAX_SIDE)
    throw ToolError(path, "image claims " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels; at most " + std::to_string(ZENTROVA_FIT_MAX_SIDE) +
                              " in either direction are accepted");
}

// Interleaved 8-bit samples with `channels` per pixel (1 gray, 2 gray + alpha,
// 3 RGB, 4 RGBA) to gray.
void ToGray(const uint8_t* samples, int channels, size_t count, uint8_t* gray) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = samples + i * size_t(channels);
    switch (channels) {
      case 1:
        gray[i] = p[0];
        break;
      case 2:
        gray[i] = OnWhite(p[0], p[1]);
        break;
      case 3:
        gray[i] = Luma(p[0], p[1], p[2]);
        break;
      default:
        gray[i] = OnWhite(Luma(p[0], p[1], p[2]), p[3]);
        break;
    }
  }
}

int Rounded(double v) {
  return v > 0 ? int(v + 0.5) : 0;
}

// ---- TIFF --------------------------------------------------------------------

thread_local std::string tiff_error;

void TiffErrorHandler(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  (void)module;
  if (tiff_error.empty()) tiff_error = text;
}

std::string TiffFailure(const char* what) {
  return tiff_error.empty() ? std::string(what) : std::string(what) + " (" + tiff_error + ")";
}

GrayImage DecodeTiff(const std::string& path) {
  static std::once_flag handlers;
  std::call_once(handlers, [] {
    TIFFSetErrorHandler(TiffErrorHandler);
    TIFFSetWarningHandler(nullptr);
  });
  tiff_error.clear();
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
  if (!tif) throw ToolError(path, TiffFailure("corrupt TIFF header"));
  uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  CheckSize(path, width, height);

  GrayImage image;
  image.format = "TIFF";
  image.width = int(width);
  image.height = int(height);
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit != RESUNIT_NONE && TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres) &&
      TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yres)) {
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    image.dpi_x = Rounded(xres * scale);
    image.dpi_y = Rounded(yres * scale);
  }

  uint16_t photometric = 0, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  image.pixels.resize(size_t(width) * height);

  const bool plain_gray =
      (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
      samples == 1 && (bits == 8 || bits == 16) && !TIFFIsTiled(tif.get());
  if (plain_gray) {
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif.get())));
    if (line.size() < size_t(width) * (bits / 8)) throw ToolError(path, "corrupt TIFF layout");
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0)
        throw ToolError(path, TiffFailure("truncated or corrupt TIFF data"));
      uint8_t* out = &image.pixels[size_t(y) * width];
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t v = line[x];
        if (bits == 16) {
          uint16_t sample;
          std::memcpy(&sample, &line[2 * size_t(x)], 2);  // already in host order
          v = uint8_t(sample >> 8);
        }
        out[x] = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - v) : v;
      }
    }
    return image;
  }
  // Every other layout (colour, palettes, tiles, 1-bit) through libtiff's RGBA reader.
  std::vector<uint32_t> rgba(size_t(width) * height);
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, rgba.data(), ORIENTATION_TOPLEFT, 1))
    throw ToolError(path, TiffFailure("truncated, corrupt or unsupported TIFF data"));
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint32_t p = rgba[i];
    image.pixels[i] =
        OnWhite(Luma(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))), int(TIFFGetA(p)));
  }
  return image;
}

// ---- PNG ---------------------------------------------------------------------

struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char error[256] = "";
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

void PngError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->error, sizeof reader->error, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The calls below hold no C++ objects of their own, so that libpng's
// longjmp on an error skips no destructor.
bool PngReadHeader(PngReader& r, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  // Sizes are checked by the caller, against a larger limit than libpng's own.
  png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
  png_read_info(r.png, r.info);
  *width = png_get_image_width(r.png, r.info);
  *height = png_get_image_height(r.png, r.info);
  return true;
}

bool PngPrepare(PngReader& r, int* channels, size_t* row_bytes) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_strip_16(r.png);  // keeps the high byte
  png_set_packing(r.png);
  png_set_palette_to_rgb(r.png);
  png_set_expand_gray_1_2_4_to_8(r.png);
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  *channels = png_get_channels(r.png, r.info);
  *row_bytes = png_get_rowbytes(r.png, r.info);
  return true;
}

bool PngReadRows(PngReader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  png_read_end(r.png, nullptr);
  return true;
}

GrayImage DecodePng(const std::string& path) {
  PngReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) throw ToolError(path, std::strerror(errno));
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.png || !r.info) throw ToolError(path, "out of memory", kExitFailure);
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  size_t row_bytes = 0;
  if (!PngReadHeader(r, &width, &height))
    throw ToolError(path, std::string("corrupt PNG (") + r.error + ")");
  CheckSize(path, width, height);
  if (!PngPrepare(r, &channels, &row_bytes))
    throw ToolError(path, std::string("corrupt PNG (") + r.error + ")");
  if (channels < 1 || channels > 4 || row_bytes < size_t(width) * size_t(channels))
    throw ToolError(path, "unsupported PNG layout");

  GrayImage image;
  image.format = "PNG";
  image.width = int(width);
  image.height = int(height);
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  if (png_get_pHYs(r.png, r.info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER) {
    image.dpi_x = Rounded(res_x * 0.0254);
    image.dpi_y = Rounded(res_y * 0.0254);
  }
  std::vector<uint8_t> samples(row_bytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = &samples[row_bytes * y];
  if (!PngReadRows(r, rows.data()))
    throw ToolError(path, std::string("truncated or corrupt PNG data (") + r.error + ")");
  image.pixels.resize(size_t(width) * height);
  for (png_uint_32 y = 0; y < height; ++y)
    ToGray(rows[y], channels, width, &image.pixels[size_t(y) * width]);
  return image;
}

// ---- JPEG --------------------------------------------------------------------

struct JpegReader {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump;
  char error[JMSG_LENGTH_MAX] = "";
  std::FILE* file = nullptr;
  bool created = false;
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&info);
    if (file) std::fclose(file);
  }
};

void JpegErrorExit(j_common_ptr info) {
  auto* reader = reinterpret_cast<JpegReader*>(info->client_data);
  info->err->format_message(info, reader->error);
  std::longjmp(reader->jump, 1);
}

// Corrupt data is only a warning to libjpeg (it fills in gray); here it is an error.
void JpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* reader = reinterpret_cast<JpegReader*>(info->client_data);
  if (reader->error[0] == 0) info->err->format_message(info, reader->error);
  info->err->num_warnings++;
}

bool JpegReadHeader(JpegReader& r) {
  if (setjmp(r.jump)) return false;
  jpeg_stdio_src(&r.info, r.file);
  jpeg_read_header(&r.info, TRUE);
  return true;
}

bool JpegStart(JpegReader& r) {
  if (setjmp(r.jump)) return false;
  r.info.out_color_space = r.info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&r.info);
  return true;
}

bool JpegReadRows(JpegReader& r, uint8_t* samples, size_t row_bytes) {
  if (setjmp(r.jump)) return false;
  while (r.info.output_scanline < r.info.output_height) {
    JSAMPROW row = samples + row_bytes * r.info.output_scanline;
    jpeg_read_scanlines(&r.info, &row, 1);
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

GrayImage DecodeJpeg(const std::string& path) {
  JpegReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) throw ToolError(path, std::strerror(errno));
  r.info.err = jpeg_std_error(&r.errors);
  r.errors.error_exit = JpegErrorExit;
  r.errors.emit_message = JpegMessage;
  r.info.client_data = &r;
  jpeg_create_decompress(&r.info);
  r.created = true;
  if (!JpegReadHeader(r)) throw ToolError(path, std::string("corrupt JPEG (") + r.error + ")");
  CheckSize(path, r.info.image_width, r.info.image_height);
  if (r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK)
    throw ToolError(path, "CMYK JPEG images are not supported");
  if (!JpegStart(r)) throw ToolError(path, std::string("corrupt JPEG (") + r.error + ")");

  GrayImage image;
  image.format = "JPEG";
  image.width = int(r.info.output_width);
  image.height = int(r.info.output_height);
  if (r.info.density_unit == 1 || r.info.density_unit == 2) {
    const double scale = r.info.density_unit == 2 ? 2.54 : 1.0;
    image.dpi_x = Rounded(r.info.X_density * scale);
    image.dpi_y = Rounded(r.info.Y_density * scale);
  }
  const int channels = r.info.output_components;
  const size_t row_bytes = size_t(image.width) * size_t(channels);
  std::vector<uint8_t> samples(row_bytes * size_t(image.height));
  if (!JpegReadRows(r, samples.data(), row_bytes) || r.errors.num_warnings > 0)
    throw ToolError(path, std::string("truncated or corrupt JPEG data (") + r.error + ")");
  image.pixels.resize(size_t(image.width) * image.height);
  ToGray(samples.data(), channels, image.pixels.size(), image.pixels.data());
  return image;
}

// ---- BMP and PNM through stb_image -------------------------------------------

// stb_image reads through these callbacks. It pads a file that ends early
// with zeros; asking for bytes past the end is how a truncated file shows.
struct StbSource {
  std::FILE* file = nullptr;
  bool truncated = false;
  ~StbSource() {
    if (file) std::fclose(file);
  }
};

int StbRead(void* user, char* data, int size) {
  auto* source = static_cast<StbSource*>(user);
  const size_t got = std::fread(data, 1, size_t(size), source->file);
  // stb_image refills its buffer 128 bytes at a time, where a short read at
  // the end of the file is normal; any other request it needs in full.
  if (got == 0 || (got < size_t(size) && size != 128)) source->truncated = true;
  return int(got);
}

void StbSkip(void* user, int n) {
  auto* source = static_cast<StbSource*>(user);
  std::fseek(source->file, n, SEEK_CUR);
}

int StbEof(void* user) {
  auto* source = static_cast<StbSource*>(user);
  return std::feof(source->file);
}

GrayImage DecodeWithStb(const std::string& path, const char* format) {
  const stbi_io_callbacks callbacks{StbRead, StbSkip, StbEof};
  StbSource source;
  source.file = std::fopen(path.c_str(), "rb");
  if (!source.file) throw ToolError(path, std::strerror(errno));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_callbacks(&callbacks, &source, &width, &height, &channels))
    throw ToolError(path,
                    std::string("corrupt ") + format + " header (" + stbi_failure_reason() + ")");
  CheckSize(path, width, height);
  std::rewind(source.file);
  source.truncated = false;
  std::unique_ptr<stbi_uc, void (*)(void*)> samples(
      stbi_load_from_callbacks(&callbacks, &source, &width, &height, &channels, 0),
      stbi_image_free);
  if (!samples)
    throw ToolError(path,
                    std::string("corrupt ") + format + " data (" + stbi_failure_reason() + ")");
  if (source.truncated) throw ToolError(path, std::string("truncated ") + format + " data");
  GrayImage image;
  image.format = format;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * height);
  const size_t count = size_t(width) * size_t(height) * size_t(channels);
  std::rewind(source.file);
  if (std::string(format) == "PNM" && stbi_is_16_bit_from_callbacks(&callbacks, &source)) {
    // stb_image narrows 16-bit PNM samples as if they were in host order,
    // but the file holds them big-endian: take the high bytes from the
    // raster, which is the last 2 x count bytes of the file.
    std::vector<uint8_t> high(count);
    if (std::fseek(source.file, -long(2 * count), SEEK_END) != 0)
      throw ToolError(path, "truncated PNM data");
    for (size_t i = 0; i < count; ++i) {
      const int hi = std::fgetc(source.file), lo = std::fgetc(source.file);
      if (hi == EOF || lo == EOF) throw ToolError(path, "truncated PNM data");
      high[i] = uint8_t(hi);
    }
    ToGray(high.data(), channels, image.pixels.size(), image.pixels.data());
    return image;
  }
  ToGray(samples.get(), channels, image.pixels.size(), image.pixels.data());
  return image;
}

// Opens the file and reads its first bytes, with a clear message for the
// usual mistakes.
Format Probe(const std::string& path) {
  std::ifstream in = OpenInputFile(path, "an image file");
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const size_t n = size_t(in.gcount());
  if (n == 0) throw ToolError(path, "empty file");
  return Recognise(head, n);
}

}  // namespace

bool LooksLikeImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return Recognise(head, size_t(in.gcount())) != Format::kUnknown;
}

GrayImage DecodeImageFile(const std::string& path) {
  switch (Probe(path)) {
    case Format::kTiff:
      return DecodeTiff(path);
    case Format::kPng:
      return DecodePng(path);
    case Format::kJpeg:
      return DecodeJpeg(path);
    case Format::kBmp:
      return DecodeWithStb(path, "BMP");
    case Format::kPnm:
      return DecodeWithStb(path, "PNM");
    case Format::kAsciiPnm:
      throw ToolError(path, "plain (ASCII) PNM is not supported; use binary PGM (P5) or PPM (P6)");
    case Format::kUnknown:
      break;
  }
  throw ToolError(path, "not an image in a known format (TIFF, PNG, JPEG, BMP, PGM, PPM)");
}

}  // namespace zentrova_tools
