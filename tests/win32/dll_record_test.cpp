// Zentrova.dll gives the golden whole-finger records of the samples byte for
// byte, called by name through its export as an application would: the
// record bytes are the same in the 32-bit DLL as in every other build.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_records.h"
#include "test_support.h"
#include "zentrova/record.h"

namespace {

using ExtractRecordCall = int32_t(ZENTROVA_CALL*)(const uint8_t*, int32_t, int32_t, int32_t,
                                                   uint8_t*, int32_t, int32_t*);

TEST(DllRecord, GivesTheGoldenRecordsOfTheSamples) {
  const HMODULE module = LoadLibraryW(L"Zentrova.dll");
  ASSERT_NE(module, nullptr) << "Zentrova.dll not loaded, error " << GetLastError();
  const auto extract = reinterpret_cast<ExtractRecordCall>(
      reinterpret_cast<void*>(GetProcAddress(module, "ExtractRecord")));
  ASSERT_NE(extract, nullptr);
  for (const auto& c : zentrova_test::kGoldenRecords) {
    SCOPED_TRACE(c.file);
    const std::string source = ZENTROVA_SOURCE_DIR;
    const auto image = zentrova_io::ReadPgm(source + "/samples/" + c.sample + ".pgm");
    const auto golden = zentrova_test::ReadGoldenRecord(source + "/tests/golden/" + c.file);
    ASSERT_TRUE(image);
    ASSERT_TRUE(golden);
    std::vector<uint8_t> record(ZENTROVA_RECORD_MAX_SIZE);
    int32_t length = 0;
    ASSERT_EQ(extract(image->pixels.data(), image->width, image->height, c.dpi, record.data(),
                      int32_t(record.size()), &length),
              ZENTROVA_OK);
    record.resize(size_t(length));
    EXPECT_EQ(record, *golden);
  }
  FreeLibrary(module);
}

}  // namespace
