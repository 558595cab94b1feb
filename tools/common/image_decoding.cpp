/*
 * Turns an image file into 8-bit gray pixels, with its resolution where the file gives a usable
 * one. DecodeImageFile picks the format from the first bytes and hands over to libtiff, libpng,
 * libjpeg or stb_image. Each decoder follows the same order: check the size the header claims,
 * reserve memory from a budget shared by all threads, decode, convert to gray, then shrink the
 * reservation to the pixels and attach it to the image. The checks must come before the buffers,
 * since a small file can claim a huge raster. Errors inside the C libraries are caught within
 * small step functions and come out as ToolError with the path.
 */
#include "image_decoding.h"

#include <jpeglib.h>
#include <png.h>
#include <stb/stb_image.h>
#include <tiffio.h>

#include <climits>
#include <condition_variable>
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

// kAsciiPnm is kept apart from kUnknown so that DecodeImageFile can refuse it with a message of
// its own.
enum class Format { kUnknown, kTiff, kPng, kJpeg, kBmp, kPnm, kAsciiPnm };

// Each test checks n before it touches the bytes, so a head of any length will do, even none. The
// signatures exclude one another, so the order of the tests does not matter. A short signature
// such as "BM" can match a file that is no image; the header checks of the decoder then have to
// refuse it.
Format Recognise(const unsigned char* b, size_t n) {
  // The number 42 is stored in the byte order that the first two letters announce: low byte first
  // after "II", high byte first after "MM".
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
  // Adding 128 before the shift rounds to nearest. White gives (256 * 255 + 128) >> 8 = 255, so
  // the result cannot leave the byte; pure red gives (77 * 255 + 128) >> 8 = 77.
  return uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
}

// A sample with coverage `alpha` laid on white.
uint8_t OnWhite(int value, int alpha) {
  // The 127 rounds the division. Alpha 255 returns the value unchanged and alpha 0 returns 255;
  // black at alpha 128 gives (255 * 127 + 127) / 255 = 127.
  return uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Takes long long so that unsigned 32-bit sizes and negative ones arrive as the file states them.
// Callers run it before they cast a side to int, multiply the sides or allocate pixels.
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
      // Four channels. One alpha covers all three colours, so blending the finished gray once is
      // enough. DecodePng refuses other channel counts before it gets here.
      default:
        gray[i] = OnWhite(Luma(p[0], p[1], p[2]), p[3]);
        break;
    }
  }
}

// A resolution from a file's tags as a whole number, 0 for none (zero,
// negative or not a number) and at most INT_MAX.
int Rounded(double v) {
  // Written as a negation because every comparison with NaN is false: NaN lands here together with
  // zero and negative values.
  if (!(v > 0)) return 0;
  // The limit is tested before the cast, since converting a double outside the range of int is
  // undefined.
  return v + 0.5 >= double(INT_MAX) ? INT_MAX : int(v + 0.5);
}

// ---- Memory --------------------------------------------------------------------

class DecodeBudget {
 public:
  // Blocks until `bytes` are free; the share is given back, or shrunk, through
  // the object returned.
  std::shared_ptr<size_t> Reserve(const std::string& path, unsigned long long bytes) {
    // A request above the whole budget could never be met and would wait for ever, so it fails at
    // once. The test also keeps the sum in the wait below from wrapping.
    if (bytes > kDecodeMemoryBudget)
      throw ToolError(path, "decoding would take " + std::to_string(bytes >> 20) +
                                " MiB; at most " + std::to_string(kDecodeMemoryBudget >> 20) +
                                " MiB are allowed");
    std::unique_lock lock(mutex_);
    // Sleeps until other shares are released or shrunk. Images already decoded keep their share,
    // so a thread that hoards them while decoding more can end up waiting for memory that it holds
    // itself.
    freed_.wait(lock, [&] { return used_ + bytes <= kDecodeMemoryBudget; });
    used_ += size_t(bytes);
    // The deleter reads the amount at the moment of release, so after Shrink it returns only what
    // is left. It also gives the share back when a decoder throws halfway. It keeps a pointer to
    // the budget, which must therefore outlive the shares.
    return std::shared_ptr<size_t>(new size_t(bytes), [this](size_t* held) {
      Release(*held);
      delete held;
    });
  }
  // Works downwards only: a larger amount would have to wait as Reserve does. The amount itself is
  // not guarded by the mutex, so only the thread that owns the share may shrink it.
  void Shrink(size_t& held, size_t bytes) {
    if (bytes >= held) return;
    Release(held - bytes);
    held = bytes;
  }

 private:
  void Release(size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      used_ -= bytes;
    }
    // All waiters are woken because they ask for different amounts; a single wake-up could go to
    // one whose request still does not fit while another's would. The lock is dropped first so
    // that they do not wake only to block on it.
    freed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable freed_;
  size_t used_ = 0;
};

// One budget for the whole process, created on first use; the language makes that first call
// thread-safe.
DecodeBudget& Budget() {
  static DecodeBudget budget;
  return budget;
}

// The share for a decode whose buffers take `bytes`, after the checks of the
// pixel count against the file's size.
std::shared_ptr<size_t> ReserveDecode(const std::string& path, unsigned long long bytes) {
  return Budget().Reserve(path, bytes);
}

// Keeps the share of the decoded pixels only.
void KeepPixels(GrayImage& image, std::shared_ptr<size_t> held) {
  // Call this once the large temporary buffers are no longer needed: from here on the budget
  // counts the gray pixels alone, and other threads may take the rest.
  Budget().Shrink(*held, image.pixels.size());
  // The image now owns the share, so its pixels stay counted until the image lets go of it.
  image.reservation = std::move(held);
}

// A compressed image's claim against the size of its file.
void CheckAgainstFile(const std::string& path, long long width, long long height,
                      unsigned long long file_size) {
  // CheckSize has to run first, as it bounds the product on the left. Multiplying the file size
  // rather than dividing by it lets an empty file through the same test: its limit is 0 pixels.
  if (width * height > kMaxPixelsPerFileByte * (long long)file_size)
    throw ToolError(path, "image claims " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels but its file holds only " + std::to_string(file_size) +
                              " bytes (truncated or corrupt)");
}

// ---- TIFF --------------------------------------------------------------------

thread_local std::string tiff_error;

// libtiff reports errors through one handler for the whole process, which is not told whose file
// failed. The thread-local string keeps threads that decode at the same time from mixing up their
// messages.
void TiffErrorHandler(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  (void)module;
  // The first message is kept, as later ones are often just consequences of it.
  if (tiff_error.empty()) tiff_error = text;
}

std::string TiffFailure(const char* what) {
  return tiff_error.empty() ? std::string(what) : std::string(what) + " (" + tiff_error + ")";
}

GrayImage DecodeTiff(const std::string& path, unsigned long long file_size) {
  // The handlers are global to libtiff, so they are set once, before the first file is opened, and
  // not again while other threads may be decoding.
  static std::once_flag handlers;
  std::call_once(handlers, [] {
    TIFFSetErrorHandler(TiffErrorHandler);
    TIFFSetWarningHandler(nullptr);
  });
  // The handler keeps only a first message, so one left from an earlier file on this thread would
  // be reported for this one.
  tiff_error.clear();
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
  if (!tif) throw ToolError(path, TiffFailure("corrupt TIFF header"));
  // A missing size tag leaves its zero in place, which CheckSize then refuses.
  uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  CheckSize(path, width, height);
  CheckAgainstFile(path, width, height, file_size);

  GrayImage image;
  image.format = "TIFF";
  image.width = int(width);
  image.height = int(height);
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  // Both directions must be present and the unit must be a real one; without a unit the two values
  // give only the shape of a pixel.
  if (unit != RESUNIT_NONE && TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres) &&
      TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yres)) {
    // Pixels per centimetre become pixels per inch: 118.11 * 2.54 = 299.9994, which Rounded turns
    // into 300.
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    image.dpi_x = Rounded(xres * scale);
    image.dpi_y = Rounded(yres * scale);
  }

  uint16_t photometric = 0, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  const bool plain_gray =
      (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
      samples == 1 && (bits == 8 || bits == 16) && !TIFFIsTiled(tif.get());
  // The gray pixels, the RGBA copy (every other layout) and one strip or tile
  // of libtiff's.
  const unsigned long long pixel_count = uint64_t(width) * height;
  // A TIFF may hold its whole raster in a single strip, so this block can be as large as the image
  // and has to be counted.
  const uint64_t block =
      TIFFIsTiled(tif.get()) ? TIFFTileSize64(tif.get()) : TIFFStripSize64(tif.get());
  // A 1000 x 1000 colour file takes 1,000,000 bytes of gray and 4,000,000 of RGBA, plus the block
  // and one scanline.
  auto held = ReserveDecode(
      path, pixel_count * (plain_gray ? 1 : 5) + block + uint64_t(TIFFScanlineSize64(tif.get())));
  image.pixels.resize(size_t(width) * height);

  if (plain_gray) {
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif.get())));
    // The loop below reads width samples of 1 or 2 bytes from this buffer, whose size comes from
    // libtiff. For 500 pixels of 16 bits it must hold at least 1000 bytes.
    if (line.size() < size_t(width) * (bits / 8)) throw ToolError(path, "corrupt TIFF layout");
    for (uint32_t y = 0; y < height; ++y) {
      // Rows are read strictly from top to bottom, since compressed strips can only be decoded
      // forwards.
      if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0)
        throw ToolError(path, TiffFailure("truncated or corrupt TIFF data"));
      uint8_t* out = &image.pixels[size_t(y) * width];
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t v = line[x];
        if (bits == 16) {
          uint16_t sample;
          std::memcpy(&sample, &line[2 * size_t(x)], 2);  // already in host order
          // Keeps the high byte: 0x12FF becomes 0x12.
          v = uint8_t(sample >> 8);
        }
        // In a min-is-white file 0 means white, so the value is turned round to match the other
        // formats, where 255 is white.
        out[x] = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - v) : v;
      }
    }
    KeepPixels(image, std::move(held));
    return image;
  }
  // Every other layout (colour, palettes, tiles, 1-bit) through libtiff's RGBA reader.
  std::vector<uint32_t> rgba(size_t(width) * height);
  // The last argument makes libtiff stop at the first error; with 0 it would carry on and could
  // return a partly filled image as a success. The orientation puts the top row first, where
  // libtiff's plain call would start at the bottom.
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, rgba.data(), ORIENTATION_TOPLEFT, 1))
    throw ToolError(path, TiffFailure("truncated, corrupt or unsupported TIFF data"));
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint32_t p = rgba[i];
    image.pixels[i] =
        OnWhite(Luma(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))), int(TIFFGetA(p)));
  }
  rgba = {};
  KeepPixels(image, std::move(held));
  return image;
}

// ---- PNG ---------------------------------------------------------------------

struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Filled by PngError and read by DecodePng once a step has returned false.
  char error[256] = "";
  // Copes with a reader that is only partly set up, because DecodePng can throw after any of its
  // steps.
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// libpng requires that its error handler does not return. The message is copied into the reader
// first, then the jump lands in the setjmp of the step that is running, which returns false.
void PngError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->error, sizeof reader->error, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The calls below hold no C++ objects of their own, so that libpng's
// longjmp on an error skips no destructor.
bool PngReadHeader(PngReader& r, png_uint_32* width, png_uint_32* height) {
  // Every step sets its own jump target, because a jump into a function that has already returned
  // is undefined. The first pass gives 0 and goes on; a jump from PngError comes back here with 1.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  // Sizes are checked by the caller, against a larger limit than libpng's own.
  png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
  // Reads only as far as the start of the pixel data, so the size can be checked before anything
  // large is allocated.
  png_read_info(r.png, r.info);
  *width = png_get_image_width(r.png, r.info);
  *height = png_get_image_height(r.png, r.info);
  return true;
}

// Asks libpng for 8-bit samples whatever the file holds. The requests must come before
// png_read_update_info, and the channel count and row size after it, as they then describe the
// converted rows. A palette image 100 pixels wide with transparency ends up with 4 channels and
// 400 bytes a row.
bool PngPrepare(PngReader& r, int* channels, size_t* row_bytes) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_strip_16(r.png);  // keeps the high byte
  png_set_packing(r.png);
  png_set_palette_to_rgb(r.png);
  png_set_expand_gray_1_2_4_to_8(r.png);
  // Transparency given by a palette or a key colour becomes an ordinary alpha channel, which
  // ToGray lays on white.
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  *channels = png_get_channels(r.png, r.info);
  *row_bytes = png_get_rowbytes(r.png, r.info);
  return true;
}

bool PngReadRows(PngReader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  // Needs the pointers to all rows at once, since an interlaced image fills them in several
  // passes.
  png_read_image(r.png, rows);
  // Reads on to the closing chunk, so a file cut off just after its pixels fails as well.
  png_read_end(r.png, nullptr);
  return true;
}

GrayImage DecodePng(const std::string& path, unsigned long long file_size) {
  PngReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) throw ToolError(path, std::strerror(errno));
  // libpng keeps the address of the reader for PngError, so the reader must stay where it is until
  // it is destroyed.
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.png || !r.info) throw ToolError(path, "out of memory", kExitFailure);
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  size_t row_bytes = 0;
  if (!PngReadHeader(r, &width, &height))
    throw ToolError(path, std::string("corrupt PNG (") + r.error + ")");
  CheckSize(path, width, height);
  CheckAgainstFile(path, width, height, file_size);
  if (!PngPrepare(r, &channels, &row_bytes))
    throw ToolError(path, std::string("corrupt PNG (") + r.error + ")");
  // ToGray steps through a row by the channel count, so a shorter row would make it read past the
  // end of the buffer.
  if (channels < 1 || channels > 4 || row_bytes < size_t(width) * size_t(channels))
    throw ToolError(path, "unsupported PNG layout");

  GrayImage image;
  image.format = "PNG";
  image.width = int(width);
  image.height = int(height);
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  // The chunk may also carry a bare pixel shape with no unit; that is not a resolution.
  if (png_get_pHYs(r.png, r.info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER) {
    // Pixels per metre to pixels per inch: 11811 * 0.0254 = 299.9994, rounded to 300.
    image.dpi_x = Rounded(res_x * 0.0254);
    image.dpi_y = Rounded(res_y * 0.0254);
  }
  // Samples, gray pixels and row pointers. A 1000 x 1000 RGB image takes 3,000,000 + 1,000,000 +
  // 8,000 bytes with 8-byte pointers, and keeps 1,000,000 of them after KeepPixels.
  auto held = ReserveDecode(path, uint64_t(row_bytes) * height + uint64_t(width) * height +
                                      uint64_t(height) * sizeof(png_bytep));
  std::vector<uint8_t> samples(row_bytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = &samples[row_bytes * y];
  if (!PngReadRows(r, rows.data()))
    throw ToolError(path, std::string("truncated or corrupt PNG data (") + r.error + ")");
  image.pixels.resize(size_t(width) * height);
  for (png_uint_32 y = 0; y < height; ++y)
    ToGray(rows[y], channels, width, &image.pixels[size_t(y) * width]);
  samples = {};
  KeepPixels(image, std::move(held));
  return image;
}

// ---- JPEG --------------------------------------------------------------------

struct JpegReader {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump;
  char error[JMSG_LENGTH_MAX] = "";
  std::FILE* file = nullptr;
  // Tells the destructor whether info was set up; until then there is nothing in it for libjpeg to
  // destroy.
  bool created = false;
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&info);
    if (file) std::fclose(file);
  }
};

// libjpeg's own handler would end the process. This one stores the message and jumps back to the
// step that is running, which returns false.
void JpegErrorExit(j_common_ptr info) {
  auto* reader = reinterpret_cast<JpegReader*>(info->client_data);
  info->err->format_message(info, reader->error);
  std::longjmp(reader->jump, 1);
}

// Corrupt data is only a warning to libjpeg (it fills in gray); here it is an error.
void JpegMessage(j_common_ptr info, int level) {
  // Levels from 0 up are trace messages; warnings arrive as -1. This handler replaces the one that
  // counts warnings, so it has to count them itself for the test in DecodeJpeg.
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
  // Must stand between reading the header, which sets a default here, and the start of
  // decompression, which uses it. Asking for RGB leaves the step to gray to ToGray, so colour gets
  // the same weights as in other formats.
  r.info.out_color_space = r.info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&r.info);
  return true;
}

bool JpegReadRows(JpegReader& r, uint8_t* samples, size_t row_bytes) {
  if (setjmp(r.jump)) return false;
  // jpeg_read_scanlines advances output_scanline itself, so the target row is worked out afresh
  // from it each time.
  while (r.info.output_scanline < r.info.output_height) {
    JSAMPROW row = samples + row_bytes * r.info.output_scanline;
    jpeg_read_scanlines(&r.info, &row, 1);
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

GrayImage DecodeJpeg(const std::string& path, unsigned long long file_size) {
  JpegReader r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) throw ToolError(path, std::strerror(errno));
  // The error manager has to be in place before the decompressor is created, as creation already
  // reports through it. Creation keeps err and client_data and clears the other fields.
  r.info.err = jpeg_std_error(&r.errors);
  r.errors.error_exit = JpegErrorExit;
  r.errors.emit_message = JpegMessage;
  r.info.client_data = &r;
  jpeg_create_decompress(&r.info);
  r.created = true;
  if (!JpegReadHeader(r)) throw ToolError(path, std::string("corrupt JPEG (") + r.error + ")");
  CheckSize(path, r.info.image_width, r.info.image_height);
  CheckAgainstFile(path, r.info.image_width, r.info.image_height, file_size);
  // JpegStart asks for RGB, which libjpeg cannot make from these two colour spaces.
  if (r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK)
    throw ToolError(path, "CMYK JPEG images are not supported");
  // The samples and the gray pixels; a progressive image also keeps every
  // component's coefficients (2 bytes a sample, blocks of 8 x 8 rounded up).
  const uint64_t padded =
      (uint64_t(r.info.image_width) + 16) * (uint64_t(r.info.image_height) + 16);
  const uint64_t components = uint64_t(r.info.num_components);
  // Comes before JpegStart, where libjpeg allocates its coefficient buffers. For 1000 x 1000
  // pixels in 3 components, padded is 1016 * 1016 = 1,032,256: a baseline file reserves 4 times
  // that, 4,129,024 bytes, and a progressive one 6 times more on top, 10,322,560 in all.
  auto held =
      ReserveDecode(path, padded * (std::min<uint64_t>(components, 3) + 1) +
                              (jpeg_has_multiple_scans(&r.info) ? padded * 2 * components : 0));
  if (!JpegStart(r)) throw ToolError(path, std::string("corrupt JPEG (") + r.error + ")");

  GrayImage image;
  image.format = "JPEG";
  image.width = int(r.info.output_width);
  image.height = int(r.info.output_height);
  // Unit 1 is dots per inch and 2 dots per centimetre; 0 means that the densities give only the
  // shape of a pixel.
  if (r.info.density_unit == 1 || r.info.density_unit == 2) {
    const double scale = r.info.density_unit == 2 ? 2.54 : 1.0;
    image.dpi_x = Rounded(r.info.X_density * scale);
    image.dpi_y = Rounded(r.info.Y_density * scale);
  }
  const int channels = r.info.output_components;
  const size_t row_bytes = size_t(image.width) * size_t(channels);
  std::vector<uint8_t> samples(row_bytes * size_t(image.height));
  // Reading can succeed on damaged data, with nothing but warnings to show for it, so the count is
  // tested too. It includes warnings from the header and start steps.
  if (!JpegReadRows(r, samples.data(), row_bytes) || r.errors.num_warnings > 0)
    throw ToolError(path, std::string("truncated or corrupt JPEG data (") + r.error + ")");
  image.pixels.resize(size_t(image.width) * image.height);
  ToGray(samples.data(), channels, image.pixels.size(), image.pixels.data());
  samples = {};
  jpeg_abort_decompress(&r.info);
  KeepPixels(image, std::move(held));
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
  // A sound file of 300 bytes is read as 128, 128 and 44 bytes; the short last read is normal. One
  // more request would get nothing, and that marks the file as truncated.
  const size_t got = std::fread(data, 1, size_t(size), source->file);
  // stb_image refills its buffer 128 bytes at a time, where a short read at
  // the end of the file is normal; any other request it needs in full.
  if (got == 0 || (got < size_t(size) && size != 128)) source->truncated = true;
  return int(got);
}

void StbSkip(void* user, int n) {
  auto* source = static_cast<StbSource*>(user);
  // A negative n steps back, which SEEK_CUR handles too. Seeking past the end succeeds; the next
  // read then gets nothing and sets the flag.
  std::fseek(source->file, n, SEEK_CUR);
}

int StbEof(void* user) {
  auto* source = static_cast<StbSource*>(user);
  return std::feof(source->file);
}

// The first bytes of a file, at most `limit`.
std::vector<unsigned char> FileHead(const std::string& path, size_t limit) {
  // A file shorter than the limit gives a shorter vector, so callers have to test its size before
  // they index into it.
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> head(limit);
  in.read(reinterpret_cast<char*>(head.data()), std::streamsize(limit));
  head.resize(size_t(in.gcount()));
  return head;
}

// What a header says the raster takes, checked before stb_image reads it.
struct RasterClaim {
  long long width = 0;
  long long height = 0;
  int channels = 1;
  // Stays 0 for a compressed BMP, whose size in the file does not follow from its dimensions.
  unsigned long long raster_bytes = 0;  // of the file, after the header
  unsigned long long header_bytes = 0;
  int decode_bytes_per_pixel = 1;  // stb_image's buffers and the gray pixels
};

// A binary PGM or PPM header: the magic, width, height and maximum value, each
// number after white space or comments, one white space character after the
// last. Every number is checked here: stb_image's own parsing wraps around
// on long ones.
RasterClaim ReadPnmHeader(const std::string& path, unsigned long long file_size) {
  // A header that runs past this length, through long comments for instance, is refused as ending
  // too early.
  constexpr size_t kLongestHeader = 4096;
  const std::vector<unsigned char> head = FileHead(path, kLongestHeader);
  size_t at = 2;
  auto corrupt = [&](const std::string& what) {
    return ToolError(path, "corrupt PNM header (" + what + ")");
  };
  auto number = [&](const char* name) {
    // White space and comments may alternate, so the loop starts again after each comment. strchr
    // also finds the zero that ends its string, so a zero byte has to be ruled out separately.
    for (;;) {
      while (at < head.size() && std::strchr(" \t\n\v\f\r", head[at]) && head[at] != 0) ++at;
      if (at < head.size() && head[at] == '#') {
        while (at < head.size() && head[at] != '\n' && head[at] != '\r') ++at;
        continue;
      }
      break;
    }
    if (at >= head.size() || head[at] < '0' || head[at] > '9')
      throw corrupt(at >= head.size() ? std::string("ends before the ") + name
                                      : std::string("no number for the ") + name);
    long long value = 0;
    std::string digits;
    for (; at < head.size() && head[at] >= '0' && head[at] <= '9'; ++at) {
      digits += char(head[at]);
      // Once the value passes INT_MAX it stops growing, so no run of digits can overflow it. In
      // 99999999999 the tenth digit already takes it past the limit and the eleventh is left out,
      // while digits keeps the full number for the message.
      if (value <= INT_MAX) value = value * 10 + (head[at] - '0');
    }
    if (value > INT_MAX) throw corrupt(std::string(name) + " " + digits + " out of range");
    return value;
  };
  RasterClaim claim;
  claim.channels = head[1] == '6' ? 3 : 1;
  claim.width = number("width");
  claim.height = number("height");
  const long long maximum = number("maximum value");
  if (at >= head.size() || !std::strchr(" \t\n\v\f\r", head[at]) || head[at] == 0)
    throw corrupt("no white space after the maximum value");
  if (maximum < 1 || maximum > 65535)
    throw corrupt("maximum value " + std::to_string(maximum) + " outside 1..65535");
  CheckSize(path, claim.width, claim.height);
  // Exactly one white space byte belongs to the header; the next may be a pixel that merely looks
  // like white space. In "P5 2 2 255" and a newline, at is 10 and the raster starts at byte 11.
  claim.header_bytes = at + 1;
  // 16-bit samples are read at 16 bits, narrowed, and their high bytes taken again.
  claim.decode_bytes_per_pixel = maximum > 255 ? 4 * claim.channels + 1 : claim.channels + 1;
  claim.raster_bytes = uint64_t(claim.width) * uint64_t(claim.height) * uint64_t(claim.channels) *
                       (maximum > 255 ? 2 : 1);
  if (claim.header_bytes + claim.raster_bytes > file_size)
    throw ToolError(path, "truncated PNM data (the header claims " + std::to_string(claim.width) +
                              " x " + std::to_string(claim.height) + " pixels, " +
                              std::to_string(claim.raster_bytes) + " bytes; the file holds " +
                              std::to_string(file_size - std::min(file_size, claim.header_bytes)) +
                              ")");
  return claim;
}

// A BMP file header and the size fields of its information header; an
// uncompressed raster (rows padded to 4 bytes) must fit in the file.
RasterClaim ReadBmpHeader(const std::string& path, unsigned long long file_size) {
  const std::vector<unsigned char> head = FileHead(path, 64);
  // Neither reader checks bounds. The 26 bytes demanded below cover the fields of the short
  // header, and the 34 demanded in the longer branch cover the last field read there, at bytes 30
  // to 33.
  auto u16 = [&](size_t at) { return unsigned(head[at] | head[at + 1] << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at) | u16(at + 2) << 16); };
  if (head.size() < 26) throw ToolError(path, "corrupt BMP header (too short)");
  const uint32_t offset = u32(10);
  const uint32_t info_size = u32(14);
  RasterClaim claim;
  unsigned bits = 0;
  uint32_t compression = 0;
  // The 12-byte header stores its sizes as unsigned 16-bit numbers; the longer ones use signed
  // 32-bit numbers at other offsets.
  if (info_size == 12) {
    claim.width = u16(18);
    claim.height = u16(20);
    bits = u16(24);
  } else {
    if (info_size < 40 || head.size() < 34)
      throw ToolError(path, "corrupt BMP header (information header of " +
                                std::to_string(info_size) + " bytes)");
    claim.width = int32_t(u32(18));
    claim.height = int32_t(u32(22));
    // The claim is wider than the field, so even the lowest 32-bit value can be negated without
    // overflow.
    if (claim.height < 0) claim.height = -claim.height;  // rows from the top
    bits = u16(28);
    compression = u32(30);
  }
  CheckSize(path, claim.width, claim.height);
  claim.channels = 4;  // what stb_image gives at most
  claim.decode_bytes_per_pixel = claim.channels + 1;
  claim.header_bytes = offset;
  // Uncompressed or bit fields: every row is in the file.
  if (compression == 0 || compression == 3 || compression == 6) {
    // Rounds a row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes instead of 30.
    claim.raster_bytes = (uint64_t(claim.width) * bits + 31) / 32 * 4 * uint64_t(claim.height);
    // Added in 64 bits, so an offset close to the 32-bit limit cannot wrap round and pass.
    if (uint64_t(offset) + claim.raster_bytes > file_size)
      throw ToolError(path, "truncated BMP data (the header claims " + std::to_string(claim.width) +
                                " x " + std::to_string(claim.height) + " pixels of " +
                                std::to_string(bits) + " bits; the file holds " +
                                std::to_string(file_size) + " bytes)");
  }
  return claim;
}

GrayImage DecodeWithStb(const std::string& path, const char* format, unsigned long long file_size) {
  const bool pnm = std::string(format) == "PNM";
  const RasterClaim claim = pnm ? ReadPnmHeader(path, file_size) : ReadBmpHeader(path, file_size);
  const uint64_t pixels = uint64_t(claim.width) * uint64_t(claim.height);
  auto held = ReserveDecode(path, pixels * uint64_t(claim.decode_bytes_per_pixel));
  const stbi_io_callbacks callbacks{StbRead, StbSkip, StbEof};
  StbSource source;
  source.file = std::fopen(path.c_str(), "rb");
  if (!source.file) throw ToolError(path, std::strerror(errno));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_callbacks(&callbacks, &source, &width, &height, &channels))
    throw ToolError(path,
                    std::string("corrupt ") + format + " header (" + stbi_failure_reason() + ")");
  CheckSize(path, width, height);
  // The reservation and the raster check rest on the sizes parsed here. If stb_image reads others
  // from the same header, neither would hold for what it is about to allocate.
  if (width != claim.width || height != claim.height)
    throw ToolError(path, std::string("corrupt ") + format + " header");
  // The header pass has moved the file position and may have set the flag, so both are put back
  // before the real read.
  std::rewind(source.file);
  source.truncated = false;
  // The final 0 keeps the file's own channel count, which comes back in channels and is what
  // ToGray needs.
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
  // The 16-bit test parses the header again from the current position, which loading has moved on.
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
      // Big-endian samples have the high byte first: 0x12 0xFF gives 0x12, the same narrowing as
      // for 16-bit TIFF and PNG.
      high[i] = uint8_t(hi);
    }
    ToGray(high.data(), channels, image.pixels.size(), image.pixels.data());
    samples.reset();
    KeepPixels(image, std::move(held));
    return image;
  }
  ToGray(samples.get(), channels, image.pixels.size(), image.pixels.data());
  // stb_image's buffer goes before the share shrinks, so the budget does not offer memory that is
  // still in use.
  samples.reset();
  KeepPixels(image, std::move(held));
  return image;
}

// Opens the file and reads its first bytes, with a clear message for the
// usual mistakes.
Format Probe(const std::string& path) {
  std::ifstream in = OpenInputFile(path, "an image file");
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file shorter than 8 bytes puts the stream in a failed state, but gcount still tells how much
  // was read. Eight bytes are enough for the longest signature, that of PNG.
  const size_t n = size_t(in.gcount());
  if (n == 0) throw ToolError(path, "empty file");
  return Recognise(head, n);
}

}  // namespace

// Never reports why: a file that is missing or unreadable yields no bytes and so false. It is true
// for plain PNM as well, which DecodeImageFile refuses, so true is no promise that decoding works.
bool LooksLikeImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  return Recognise(head, size_t(in.gcount())) != Format::kUnknown;
}

// The content alone decides the format; the file's extension plays no part. The decoders open the
// file again by its path.
GrayImage DecodeImageFile(const std::string& path) {
  const Format format = Probe(path);
  std::error_code ec;
  // The error_code form lets a failure leave as a ToolError with the path, like the others,
  // instead of a filesystem exception.
  const unsigned long long file_size = fs::file_size(path, ec);
  if (ec) throw ToolError(path, "cannot be read: " + ec.message());
  switch (format) {
    case Format::kTiff:
      return DecodeTiff(path, file_size);
    case Format::kPng:
      return DecodePng(path, file_size);
    case Format::kJpeg:
      return DecodeJpeg(path, file_size);
    case Format::kBmp:
      return DecodeWithStb(path, "BMP", file_size);
    case Format::kPnm:
      return DecodeWithStb(path, "PNM", file_size);
    case Format::kAsciiPnm:
      throw ToolError(path, "plain (ASCII) PNM is not supported; use binary PGM (P5) or PPM (P6)");
    case Format::kUnknown:
      break;
  }
  throw ToolError(path, "not an image in a known format (TIFF, PNG, JPEG, BMP, PGM, PPM)");
}

}  // namespace zentrova_tools
