#pragma once

#include <span>

namespace tintwell::probe {

// `tintwell-probe watch ADDRESS [--token-file PATH] [--seconds N]`: the arguments after
// "watch"; returns the exit status (2 for a bad argument).
int watchCommand(std::span<char* const> args);

}  // namespace tintwell::probe
