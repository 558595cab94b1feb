// Temporary files of the command-line program on SIGINT and SIGTERM: every
// file still registered is removed and the program ends by the signal.
#include "temporary_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"

namespace zentrova_test {
namespace {

TEST(TemporaryFiles, SignalsRemoveWhatIsRegisteredAndEndTheProgram) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    ScratchDir dir("temporary");
    const std::string registered = dir / ".out.bin.part-1";
    const std::string released = dir / ".other.bin.part-2";
    const std::string kept = dir / "kept.bin";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      zentrova_tools::RemoveTemporaryFilesOnSignals();
      for (const std::string& path : {registered, released, kept}) std::ofstream(path) << "x";
      { const zentrova_tools::TemporaryFile done(released); }
      const zentrova_tools::TemporaryFile writing(registered);
      std::raise(signal_number);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_FALSE(std::filesystem::exists(registered)) << signal_number;
    // A file no longer registered, and every other file, stays.
    EXPECT_TRUE(std::filesystem::exists(released));
    EXPECT_TRUE(std::filesystem::exists(kept));
  }
}

}  // namespace
}  // namespace zentrova_test
