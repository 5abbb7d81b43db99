#pragma once

// Runs a reference command (gzip, grep) beside a benchmark, its standard output sent to a file.

#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace tintwell::bench {

// The command's exit code, or -1 when it could not be started or did not exit.
inline int runQuietly(const std::vector<std::string>& argv, const std::string& stdoutPath) {
  test_support::ChildOptions options;
  options.stdoutPath = stdoutPath;
  options.searchPath = true;
  return test_support::runChild(argv, options);
}

}  // namespace tintwell::bench
