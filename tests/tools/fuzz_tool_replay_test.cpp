// Runs the fuzz targets over the command-line program's readers on fixed
// pseudo-random inputs and on every file of their corpora.
#include <gtest/gtest.h>

#include "../../fuzz/tools/tool_fuzz_targets.h"
#include "fuzz_replay.h"

namespace {

using zentrova_test::Replay;

TEST(FuzzReplay, DecodeImage) {
  Replay(zentrova_fuzz::FuzzDecodeImage, "decode_image", 200, 600);
}
TEST(FuzzReplay, GalleryShard) {
  Replay(zentrova_fuzz::FuzzGalleryShard, "gallery_shard", 200, 1200);
}
TEST(FuzzReplay, CliFiles) {
  Replay(zentrova_fuzz::FuzzCliFiles, "cli_files", 200, 600);
}

}  // namespace
