// Working memory for stages called one at a time, outside an extraction.
#pragma once

#include "image/workspace.h"

namespace zentrova_test {

// Room for every stage the suite or the benchmarks run on their images, one
// workspace per thread. In the suite it starts empty with each test; memory
// taken outside a stage (by a window object a test builds itself) stays
// taken until then.
zentrova::Workspace& StageWorkspace();

}  // namespace zentrova_test
