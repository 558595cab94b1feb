/*
 * Runs the Python interpreter as a child process with a small inline program and returns the
 * child's exit status.
 */
#include "distributed_search.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tool_error.h"

namespace zentrova_tools {

int RunDistributedModule(const std::vector<std::string>& arguments) {
  const char* chosen = std::getenv("ZENTROVA_PYTHON");
  // A variable set to nothing counts as unset.
  const std::string python = chosen != nullptr && *chosen != '\0' ? chosen : "/usr/bin/python3";
  // As `python3 -m zentrova.distributed`, with a package that cannot be
  // imported told in one line and exit status 2 (1 would read as no match).
  static const char kRun[] =
      "import sys\n"
      "try:\n"
      "    from zentrova.distributed import main\n"
      "except ImportError as e:\n"
      "    print('zentrova-cli: ' + sys.executable + ' cannot import zentrova.distributed (' + "
      "str(e) + '): install the Python package, or set PYTHONPATH', file=sys.stderr)\n"
      "    sys.exit(2)\n"
      "sys.exit(main(sys.argv[1:]))\n";
  std::vector<std::string> words = {python, "-c", kRun};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, which therefore must stay unchanged until execv.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Pending output goes out first, so that it stands before whatever the child prints.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) throw ToolError(python, std::string("cannot start: ") + std::strerror(errno));
  if (child == 0) {
    execv(argv[0], argv.data());
    // Reached just when execv fails; _exit then ends the child without the parent's exit handlers
    // or its copied buffers.
    std::fprintf(stderr, "zentrova-cli: %s: cannot start: %s\n", argv[0], std::strerror(errno));
    _exit(kExitBadInput);
  }
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) throw ToolError(python, std::string("lost: ") + std::strerror(errno));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  throw ToolError(python, "ended by signal " + std::to_string(WTERMSIG(status)), kExitFailure);
}

}  // namespace zentrova_tools
