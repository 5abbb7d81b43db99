#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "store/user_defaults.hpp"

namespace tintwell::store {

// The top-level dictionary of a property list file (XML or binary), with the entries of the
// kinds a preferences file holds: texts, data, numbers (integers as well as reals) and
// booleans. Entries of any other kind are left out. Nothing when the file is missing, cannot
// be read or parsed, is larger than `maxBytes`, or its top level is no dictionary.
using PropertyListDictionary = std::map<std::string, DefaultsValue, std::less<>>;

std::optional<PropertyListDictionary> readPropertyListDictionary(const std::filesystem::path& file,
                                                                 std::size_t maxBytes);

}  // namespace tintwell::store
