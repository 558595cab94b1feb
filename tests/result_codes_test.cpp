// The result codes: one number per meaning, and a text of its own for each.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "zentrova/result.h"

namespace {

// Every enumerator of result.h, read from the header itself, so that a code
// added there without a text fails here.
std::map<std::string, int32_t> HeaderCodes() {
  std::ifstream in(std::string(ZENTROVA_SOURCE_DIR) + "/include/zentrova/result.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  std::map<std::string, int32_t> codes;
  const std::regex enumerator(R"((ZENTROVA_[A-Z0-9_]+)\s*=\s*(-?[0-9]+))");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), enumerator);
       it != std::sregex_iterator(); ++it)
    codes[(*it)[1]] = std::stoi((*it)[2]);
  return codes;
}

TEST(ResultCodes, EveryCodeIsUniqueAndHasItsOwnText) {
  const std::map<std::string, int32_t> codes = HeaderCodes();
  ASSERT_GE(codes.size(), 16u) << "result.h not read";
  std::map<int32_t, std::string> by_value;
  std::map<std::string, std::string> by_text;
  for (const auto& [name, value] : codes) {
    EXPECT_TRUE(by_value.emplace(value, name).second)
        << name << " and " << by_value[value] << " are both " << value;
    const std::string text = ZentrovaResultName(value);
    EXPECT_NE(text, "unknown result") << name << " has no text";
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_TRUE(by_text.emplace(text, name).second)
        << name << " and " << by_text[text] << " share the text '" << text << "'";
  }
}

TEST(ResultCodes, KeepTheirNumbersAndRanges) {
  // The codes of the original interface never change; the newer areas keep
  // to their hundreds.
  const std::map<std::string, int32_t> codes = HeaderCodes();
  const std::map<std::string, int32_t> fixed = {{"ZENTROVA_OK", 1},
                                                {"ZENTROVA_REJECTED", 0},
                                                {"ZENTROVA_INVALID", -1},
                                                {"ZENTROVA_DEVICE_ERROR", -2},
                                                {"ZENTROVA_NO_MATCH", -101},
                                                {"ZENTROVA_NO_MEMORY", -201},
                                                {"ZENTROVA_BAD_GALLERY", -301},
                                                {"ZENTROVA_SEARCH_BUSY", -401}};
  for (const auto& [name, value] : fixed) EXPECT_EQ(codes.at(name), value) << name;
  for (const auto& [name, value] : codes) {
    if (fixed.count(name)) continue;
    EXPECT_TRUE(value <= -401 && value >= -899)
        << name << " = " << value << " is outside -4xx..-8xx";
    if (name.rfind("ZENTROVA_RECORD_", 0) == 0) {
      EXPECT_EQ(value / 100, -5) << name;
    }
  }
}

TEST(ResultCodes, UnknownNumbersShareOneText) {
  for (const int32_t code : {2, -3, -100, -400, -509, INT32_MAX, INT32_MIN})
    EXPECT_STREQ(ZentrovaResultName(code), "unknown result") << code;
}

}  // namespace
