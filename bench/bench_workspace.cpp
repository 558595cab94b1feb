#include <cstdlib>
#include <optional>

#include "../tests/stage_workspace.h"

namespace zentrova_test {

// Each stage gives back what it takes, so one reservation serves every
// iteration.
zentrova::Workspace& StageWorkspace() {
  thread_local std::optional<zentrova::Workspace> workspace =
      zentrova::Workspace::Reserve(std::size_t{64} << 20);
  if (!workspace) std::abort();
  return *workspace;
}

}  // namespace zentrova_test
