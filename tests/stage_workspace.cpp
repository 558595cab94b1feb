#include "stage_workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace zentrova_test {
namespace {

// Far more than a 280 x 320 extraction takes, for the larger images some
// tests build.
constexpr std::size_t kStageWorkspaceBytes = std::size_t{64} << 20;

std::optional<zentrova::Workspace>& Reserved() {
  thread_local std::optional<zentrova::Workspace> workspace;
  return workspace;
}

// Reserves before the test body runs, so that a test's allocation gate never
// sees the reservation, and gives everything back between tests.
class FreshWorkspace : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (!Reserved()) Reserved() = zentrova::Workspace::Reserve(kStageWorkspaceBytes);
    if (Reserved()) Reserved()->Reset();
  }
};

[[maybe_unused]] const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshWorkspace);
  return true;
}();

}  // namespace

zentrova::Workspace& StageWorkspace() {
  if (!Reserved()) Reserved() = zentrova::Workspace::Reserve(kStageWorkspaceBytes);
  if (!Reserved()) std::abort();
  return *Reserved();
}

}  // namespace zentrova_test
