// Zentrova.dll as Windows sees it: a 32-bit DLL that imports system DLLs
// only (the scanner library is loaded by name when a capture needs it) and
// exports the undecorated names of its export list, nothing else.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "export_list.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The loaded image of Zentrova.dll beside the test program.
struct LoadedDll {
  HMODULE module = LoadLibraryW(L"Zentrova.dll");
  ~LoadedDll() {
    if (module != nullptr) FreeLibrary(module);
  }
  const uint8_t* Base() const { return reinterpret_cast<const uint8_t*>(module); }
  const IMAGE_NT_HEADERS32& Headers() const {
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(Base());
    return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(Base() + dos.e_lfanew);
  }
  const IMAGE_DATA_DIRECTORY& Directory(int entry) const {
    return Headers().OptionalHeader.DataDirectory[entry];
  }
  template <class T>
  const T* At(DWORD rva) const {
    return reinterpret_cast<const T*>(Base() + rva);
  }
};

TEST(DllImage, IsA32BitDllImportingSystemDllsOnly) {
  const LoadedDll dll;
  ASSERT_NE(dll.module, nullptr) << "Zentrova.dll not loaded, error " << GetLastError();
  EXPECT_EQ(dll.Headers().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(dll.Headers().FileHeader.Characteristics & IMAGE_FILE_DLL);
  EXPECT_EQ(dll.Headers().OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);

  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
  std::set<std::string> imported;
  const IMAGE_DATA_DIRECTORY& imports = dll.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(imports.VirtualAddress, 0u);
  for (auto* entry = dll.At<IMAGE_IMPORT_DESCRIPTOR>(imports.VirtualAddress); entry->Name != 0;
       ++entry) {
    imported.insert(Lower(dll.At<char>(entry->Name)));
  }
  EXPECT_TRUE(imported.count("kernel32.dll"));
  for (const std::string& name : imported) EXPECT_TRUE(system.count(name)) << name;
  // Delay-loaded imports would bind the scanner library all the same.
  EXPECT_EQ(dll.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u);
}

TEST(DllImage, ExportsExactlyTheListedUndecoratedNames) {
  const std::vector<zentrova_test::Export> listed =
      zentrova_test::ReadExportList(ZENTROVA_EXPORT_LIST);
  std::set<std::string> expected;
  for (const auto& e : listed) {
    EXPECT_TRUE(e.well_formed) << e.name;
    expected.insert(e.name);
  }
  ASSERT_TRUE(expected.count("Encoder")) << "export list not read from " << ZENTROVA_EXPORT_LIST;

  const LoadedDll dll;
  ASSERT_NE(dll.module, nullptr) << "Zentrova.dll not loaded, error " << GetLastError();
  const IMAGE_DATA_DIRECTORY& directory = dll.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  ASSERT_NE(directory.VirtualAddress, 0u);
  const auto& exports = *dll.At<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
  EXPECT_EQ(Lower(dll.At<char>(exports.Name)), "zentrova.dll");
  // Every function has a name: nothing is exported by ordinal alone.
  EXPECT_EQ(exports.NumberOfFunctions, exports.NumberOfNames);
  const DWORD* names = dll.At<DWORD>(exports.AddressOfNames);
  std::set<std::string> exported;
  for (DWORD i = 0; i < exports.NumberOfNames; ++i) exported.insert(dll.At<char>(names[i]));
  EXPECT_EQ(exported, expected);
}

// Each thread keeps per-thread matcher state inside the DLL: loading, using
// and unloading it on threads that end after the unload, again and again,
// must neither crash nor change a result.
TEST(DllImage, UnloadsCleanlyAfterMatchingOnThreads) {
  const auto print =
      zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm");
  ASSERT_TRUE(print);
  using Extract = int32_t(__stdcall*)(uint8_t*, int32_t, int32_t, uint8_t*);
  using Match = int32_t(__stdcall*)(const uint8_t*, const uint8_t*, int32_t);
  for (int round = 0; round < 3; ++round) {
    int32_t extracted = 0, matched = 0;
    std::thread([&] {
      const HMODULE dll = LoadLibraryW(L"Zentrova.dll");
      if (dll == nullptr) return;
      const auto extract = reinterpret_cast<Extract>(
          reinterpret_cast<void*>(GetProcAddress(dll, "ExtractFeatures")));
      const auto match =
          reinterpret_cast<Match>(reinterpret_cast<void*>(GetProcAddress(dll, "MatchFinger")));
      std::vector<uint8_t> image = print->pixels, feature(ZENTROVA_TEMPLATE_SIZE);
      extracted = extract(image.data(), print->width, print->height, feature.data());
      matched = match(feature.data(), feature.data(), 2);
      FreeLibrary(dll);
    }).join();
    EXPECT_EQ(extracted, ZENTROVA_OK) << round;
    EXPECT_EQ(matched, ZENTROVA_OK) << round;
  }
}

}  // namespace
