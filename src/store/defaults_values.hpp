#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/user_defaults.hpp"

namespace tintwell::store {

// The user defaults are read leniently: a platform store may hand back a number or a flag
// as text.
std::optional<std::string> defaultsText(const UserDefaults& defaults, std::string_view key);
std::optional<std::string> defaultsBytes(const UserDefaults& defaults, std::string_view key);
std::optional<bool> defaultsBool(const UserDefaults& defaults, std::string_view key);
std::optional<double> defaultsDouble(const UserDefaults& defaults, std::string_view key);

}  // namespace tintwell::store
