#pragma once

#include <filesystem>

namespace tintwell {

// Where xTool Studio keeps its logs: below the user's real home folder (the one of the user
// database, not $HOME, which a sandbox or a sudo may have changed). The folder need not exist.
std::filesystem::path studioLogsDirectory();
// The same folder below another home folder (a store built on a test folder, say).
std::filesystem::path studioLogsDirectory(const std::filesystem::path& home);

// The home folder of the current user id's database entry; $HOME when there is none.
std::filesystem::path realHomeDirectory();

}  // namespace tintwell
