// The distributed search from the command line: runs the Python package's
// `python3 -m zentrova.distributed`, which talks to the Dask scheduler.
#pragma once

#include <string>
#include <vector>

namespace zentrova_tools {

// Runs `PYTHON -m zentrova.distributed ARGUMENTS...` and returns its exit
// status. PYTHON is $ZENTROVA_PYTHON or /usr/bin/python3 (Debian's, which
// has Dask); it finds the package and the library as any program does (an
// installation, or PYTHONPATH and ZENTROVA_LIBRARY). Throws ToolError when
// Python cannot be started.
int RunDistributedModule(const std::vector<std::string>& arguments);

}  // namespace zentrova_tools
