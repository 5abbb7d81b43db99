#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tintwell::store {

// A new folder, private to the user (0700), named `prefix` and six random characters inside
// `parent`; nothing when it cannot be made.
std::optional<std::filesystem::path> makeTemporaryDirectory(const std::filesystem::path& parent,
                                                            std::string_view prefix);

}  // namespace tintwell::store
