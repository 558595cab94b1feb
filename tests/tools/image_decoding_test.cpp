// Reading images of every supported format into gray, and fitting them.
#include "image_decoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "cli_runner.h"
#include "frame_loading.h"
#include "image_writers.h"
#include "tool_error.h"

namespace zentrova_test {
namespace {

using zentrova_tools::DecodeImageFile;

// Pure red, green, blue, white, black and a mid gray, as RGB.
const std::vector<uint8_t> kColours = {255, 0,   0,   0, 255, 0, 0,  0,  255,
                                       255, 255, 255, 0, 0,   0, 90, 90, 90};
// Their gray by the luma weights 77/256, 150/256, 29/256, rounded.
const std::vector<uint8_t> kLuma = {77, 149, 29, 255, 0, 90};

TEST(DecodeImageFile, LosslessFormatsGiveGrayAndLumaOfColour) {
  ScratchDir dir("decode");
  const std::vector<uint8_t> gray = {0, 17, 128, 200, 254, 255};
  struct Case {
    const char* name;
    ImageKind kind;
    const char* format;
  } cases[] = {{"a.png", ImageKind::kPng, "PNG"},
               {"a.bmp", ImageKind::kBmp, "BMP"},
               {"a.pgm", ImageKind::kPgm, "PNM"}};
  for (const Case& c : cases) {
    for (int channels : {1, 3}) {
      const std::string path = dir / (std::to_string(channels) + c.name);
      ASSERT_TRUE(
          WriteImage(c.kind, path, 3, 2, channels, channels == 1 ? gray.data() : kColours.data()));
      const auto image = DecodeImageFile(path);
      EXPECT_EQ(image.format, c.format);
      EXPECT_EQ(image.width, 3);
      EXPECT_EQ(image.height, 2);
      EXPECT_EQ(image.pixels, channels == 1 ? gray : kLuma) << path;
    }
  }
  const std::string tiff = dir / "a.tif";
  ASSERT_TRUE(WriteTiff(tiff, 3, 2, 3, 8, kColours.data()));
  EXPECT_EQ(DecodeImageFile(tiff).pixels, kLuma);
}

TEST(DecodeImageFile, SixteenBitSamplesKeepTheirHighByte) {
  ScratchDir dir("decode16");
  const std::vector<uint16_t> samples = {0x0000, 0x12FF, 0x8000, 0xFFFF};
  const std::string tiff = dir / "a.tif";
  ASSERT_TRUE(WriteTiff(tiff, 2, 2, 1, 16, samples.data()));
  EXPECT_EQ(DecodeImageFile(tiff).pixels, (std::vector<uint8_t>{0x00, 0x12, 0x80, 0xFF}));
  // A 16-bit PGM holds its samples big-endian.
  std::vector<uint8_t> pgm = {'P', '5', '\n', '2', ' ', '2', '\n', '6', '5', '5', '3', '5', '\n'};
  for (uint16_t s : samples) pgm.insert(pgm.end(), {uint8_t(s >> 8), uint8_t(s)});
  WriteBytes(dir / "a.pgm", pgm);
  EXPECT_EQ(DecodeImageFile(dir / "a.pgm").pixels, (std::vector<uint8_t>{0x00, 0x12, 0x80, 0xFF}));
}

TEST(DecodeImageFile, TransparencyLiesOnWhiteAndMinIsWhiteIsInverted) {
  ScratchDir dir("decodealpha");
  // Black at alpha 0, 128 and 255.
  const std::vector<uint8_t> rgba = {0, 0, 0, 0, 0, 0, 0, 128, 0, 0, 0, 255};
  ASSERT_TRUE(WriteImage(ImageKind::kPng, dir / "a.png", 3, 1, 4, rgba.data()));
  EXPECT_EQ(DecodeImageFile(dir / "a.png").pixels, (std::vector<uint8_t>{255, 127, 0}));
  const std::vector<uint8_t> inverted = {0, 55, 255};
  ASSERT_TRUE(WriteTiff(dir / "w.tif", 3, 1, 1, 8, inverted.data(), 0, PHOTOMETRIC_MINISWHITE));
  EXPECT_EQ(DecodeImageFile(dir / "w.tif").pixels, (std::vector<uint8_t>{255, 200, 0}));
}

TEST(DecodeImageFile, JpegComesCloseAndResolutionTagsAreRead) {
  ScratchDir dir("decodejpeg");
  const std::vector<uint8_t> flat(64 * 3, 90);
  ASSERT_TRUE(WriteImage(ImageKind::kJpeg, dir / "a.jpg", 8, 8, 3, flat.data()));
  const auto jpeg = DecodeImageFile(dir / "a.jpg");
  EXPECT_EQ(jpeg.format, "JPEG");
  for (uint8_t v : jpeg.pixels) EXPECT_NEAR(v, 90, 2);
  const std::vector<uint8_t> gray(40 * 20, 100);
  ASSERT_TRUE(WriteTiff(dir / "a.tif", 40, 20, 1, 8, gray.data(), 1000));
  const auto tiff = DecodeImageFile(dir / "a.tif");
  EXPECT_EQ(tiff.dpi_x, 1000);
  EXPECT_EQ(tiff.dpi_y, 1000);
  // --dpi auto halves a 1000 dpi image before the window is placed.
  const auto frame = zentrova_tools::LoadFrame(
      dir / "a.tif", {zentrova_tools::FitRule::kCentre, zentrova_tools::kDpiFromFile});
  EXPECT_EQ(frame.resampled_width, 20);
  EXPECT_EQ(frame.resampled_height, 10);
  EXPECT_EQ(frame.left, -130);
  EXPECT_EQ(frame.top, -155);
  // Without a tag, --dpi auto is refused rather than guessed.
  ASSERT_TRUE(WriteTiff(dir / "b.tif", 40, 20, 1, 8, gray.data()));
  EXPECT_THROW(zentrova_tools::LoadFrame(
                   dir / "b.tif", {zentrova_tools::FitRule::kCentre, zentrova_tools::kDpiFromFile}),
               zentrova_tools::ToolError);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The message a decode fails with, empty when it succeeds.
std::string DecodeFailure(const std::string& path, const zentrova_tools::FrameOptions& options) {
  try {
    zentrova_tools::LoadFrame(path, options);
  } catch (const zentrova_tools::ToolError& error) {
    return error.what();
  }
  return "";
}

// Inputs found by fuzzing the command line: each is refused with what is
// wrong with its header, before stb_image or a pixel buffer sees it (under
// the sanitizers the TIFF's resolution was undefined behaviour).
TEST(DecodeImageFile, RefusesTheFuzzFindingsFromTheirHeaders) {
  const std::string corpus = std::string(ZENTROVA_SOURCE_DIR) + "/tests/data/findings/";
  const zentrova_tools::FrameOptions auto_dpi{zentrova_tools::FitRule::kAuto,
                                              zentrova_tools::kDpiFromFile};
  const struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"tiff-huge-resolution.tif", "TIFF"},
      {"pgm-width-wraps.pgm", "corrupt PNM header (width 4294967297 out of range)"},
      {"ppm-8192-header-only.ppm",
       "truncated PNM data (the header claims 8192 x 8192 pixels, 402653184 bytes; the file "
       "holds 0)"},
  };
  for (const Case& c : cases)
    EXPECT_PRED2(Contains, DecodeFailure(corpus + c.file, auto_dpi), c.message) << c.file;
}

// A header's claim against its file: one byte short of the raster is
// refused before decoding, the whole raster decodes; a compressed image may
// claim at most kMaxPixelsPerFileByte pixels a byte.
TEST(DecodeImageFile, MeasuresWhatAHeaderClaimsAgainstTheFile) {
  ScratchDir dir("decodeclaims");
  const zentrova_tools::FrameOptions plain{zentrova_tools::FitRule::kCentre, 0};
  auto pnm = [&](const std::string& name, const std::string& header, size_t raster) {
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + raster, 128);
    WriteBytes(dir / name, bytes);
    return DecodeFailure(dir / name, plain);
  };
  EXPECT_EQ(pnm("whole.pgm", "P5 4 3 255\n", 12), "");
  EXPECT_PRED2(Contains, pnm("short.pgm", "P5 4 3 255\n", 11), "truncated PNM data");
  EXPECT_EQ(pnm("whole16.ppm", "P6\n# c\n4 3 65535\n", 72), "");
  EXPECT_PRED2(Contains, pnm("short16.ppm", "P6\n# c\n4 3 65535\n", 71), "truncated PNM data");
  EXPECT_EQ(pnm("widest.pgm", "P5 8192 1 255\n", 8192), "");
  EXPECT_PRED2(Contains, pnm("wider.pgm", "P5 8193 1 255\n", 8193), "at most 8192");
  EXPECT_PRED2(Contains, pnm("intmax.pgm", "P5 2147483647 1 255\n", 0), "at most 8192");
  EXPECT_PRED2(Contains, pnm("past-int.pgm", "P5 2147483648 1 255\n", 0),
               "width 2147483648 out of range");
  EXPECT_PRED2(Contains, pnm("max0.pgm", "P5 1 1 0\n", 1), "maximum value 0 outside");
  EXPECT_PRED2(Contains, pnm("max65536.pgm", "P5 1 1 65536\n", 2), "maximum value 65536 outside");
  EXPECT_PRED2(Contains, pnm("nospace.pgm", "P5 1 1 255", 0), "corrupt PNM header");

  // A BMP one byte short of its padded rows.
  const std::vector<uint8_t> gray(5 * 3, 60);
  ASSERT_TRUE(WriteImage(ImageKind::kBmp, dir / "a.bmp", 5, 3, 1, gray.data()));
  std::vector<uint8_t> bmp = ReadBytes(dir / "a.bmp");
  EXPECT_EQ(DecodeFailure(dir / "a.bmp", plain), "");
  bmp.pop_back();
  WriteBytes(dir / "cut.bmp", bmp);
  EXPECT_PRED2(Contains, DecodeFailure(dir / "cut.bmp", plain), "truncated BMP data");

  // A flat PNG compresses about a thousandfold: its first 400 bytes claim
  // 8000 x 8000 pixels, 200 for every byte past kMaxPixelsPerFileByte.
  const std::vector<uint8_t> flat(size_t(8000) * 8000, 255);
  ASSERT_TRUE(WriteImage(ImageKind::kPng, dir / "flat.png", 8000, 8000, 1, flat.data()));
  std::vector<uint8_t> png = ReadBytes(dir / "flat.png");
  png.resize(400);
  WriteBytes(dir / "head.png", png);
  EXPECT_PRED2(Contains, DecodeFailure(dir / "head.png", plain),
               "image claims 8000 x 8000 pixels but its file holds only 400");
}

// The size fields of every format's header just inside and just outside
// zentrova::kMaxSourceSide (and 0): the outside value is refused for its size
// (by the command line too, writing no template), the inside one is not (the
// 1 x 1 raster behind these headers then fails for its data).
TEST(DecodeImageFile, SizeFieldsOfEveryFormatJustInsideAndJustOutside) {
  ScratchDir dir("decodesizes");
  const uint8_t pixel[3] = {90, 90, 90};
  auto big_endian = [](std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
  };
  auto little_endian = [](std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // Each format: a 1 x 1 image and how to set its width.
  struct Format {
    const char* name;
    std::function<void(std::vector<uint8_t>&, uint32_t)> set_width;
  };
  const Format formats[] = {
      {"png",
       [&](std::vector<uint8_t>& b, uint32_t w) {
         big_endian(b, 16, w, 4);  // IHDR width, then the chunk's CRC
         big_endian(b, 29, uint32_t(crc32(0, b.data() + 12, 17)), 4);
       }},
      {"bmp", [&](std::vector<uint8_t>& b, uint32_t w) { little_endian(b, 18, w, 4); }},
      {"jpg",
       [&](std::vector<uint8_t>& b, uint32_t w) {
         for (size_t i = 2; i + 8 < b.size(); ++i)
           if (b[i] == 0xFF && b[i + 1] == 0xC0) return big_endian(b, i + 7, w, 2);
         FAIL() << "no SOF0 marker";
       }},
      {"tif",
       [&](std::vector<uint8_t>& b, uint32_t w) {
         const size_t ifd = size_t(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
         const size_t entries = size_t(b[ifd] | b[ifd + 1] << 8);
         for (size_t e = 0; e < entries; ++e) {
           const size_t at = ifd + 2 + 12 * e;
           if ((b[at] | b[at + 1] << 8) != 256) continue;  // ImageWidth
           return little_endian(b, at + 8, w, (b[at + 2] | b[at + 3] << 8) == 3 ? 2 : 4);
         }
         FAIL() << "no ImageWidth tag";
       }},
      {"pgm",
       [&](std::vector<uint8_t>& b, uint32_t w) {
         const std::string header = "P5 " + std::to_string(w) + " 1 255\n";
         b.assign(header.begin(), header.end());
         b.push_back(90);
       }},
  };
  for (const Format& f : formats) {
    const std::string base = dir / (std::string("base.") + f.name);
    if (std::string(f.name) == "tif") {
      ASSERT_TRUE(WriteTiff(base, 1, 1, 1, 8, pixel));
    } else {
      const ImageKind kind = std::string(f.name) == "png"   ? ImageKind::kPng
                             : std::string(f.name) == "bmp" ? ImageKind::kBmp
                             : std::string(f.name) == "jpg" ? ImageKind::kJpeg
                                                            : ImageKind::kPgm;
      ASSERT_TRUE(WriteImage(kind, base, 1, 1, 1, pixel));
    }
    for (uint32_t width : {8192u, 8193u, 0u}) {
      std::vector<uint8_t> bytes = ReadBytes(base);
      f.set_width(bytes, width);
      const std::string name = std::to_string(width) + "." + f.name;
      WriteBytes(dir / name, bytes);
      const std::string failure = DecodeFailure(dir / name, {zentrova_tools::FitRule::kCentre, 0});
      EXPECT_FALSE(failure.empty()) << name;
      const bool size_refused = Contains(failure, "at most 8192") ||
                                Contains(failure, "size 0 x 1") || Contains(failure, "corrupt");
      EXPECT_EQ(Contains(failure, "at most 8192"), width == 8193) << name << ": " << failure;
      if (width == 0) {
        EXPECT_TRUE(size_refused) << name << ": " << failure;
      }
    }
    // The command line refuses the outside one and writes no template.
    const CliRun run =
        RunCli({"extract", std::string("8193.") + f.name, "-o", "out.bin"}, dir.path());
    EXPECT_EQ(run.status, 2) << f.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin")) << f.name;
  }
}

}  // namespace
}  // namespace zentrova_test
