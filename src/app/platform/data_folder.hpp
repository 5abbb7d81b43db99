#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/secret_store.hpp"
#include "store/settings_store.hpp"
#include "store/user_defaults.hpp"

namespace tintwell::platform {

// The command line shared by the application and the bare driver.
struct CommandLine {
  // --data-dir DIR: everything the application reads and writes lies below DIR.
  std::optional<std::filesystem::path> dataDirectory;
  // What is left, in order: Qt's own options, and the driver's address.
  std::vector<std::string> rest;
  // Empty, or what was wrong with the command line.
  std::string error;
};
CommandLine parseCommandLine(int argc, char** argv);

// Where the application keeps its files, and the platform services on them: the user's own
// (home, keyring, user defaults), or all of them below one folder given on the command line,
// with the pairing token in a private file there and the keyring never touched.
struct DataPlaces {
  store::StorageLocations locations;
  std::unique_ptr<store::UserDefaults> defaults;
  std::unique_ptr<store::SecretStore> secrets;
};
// Creates the data folder (0700) when it is missing. Throws std::runtime_error with a text for
// the user when it cannot.
DataPlaces makeDataPlaces(const std::optional<std::filesystem::path>& dataDirectory);

// The user-defaults file of a run below a data folder.
std::filesystem::path userDefaultsFileBelow(const std::filesystem::path& dataDirectory);

}  // namespace tintwell::platform
