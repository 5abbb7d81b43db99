#include "app/platform/data_folder.hpp"

#include <sys/stat.h>

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "app/platform/keyring_secret_store.hpp"
#include "app/platform/qt_user_defaults.hpp"

namespace tintwell::platform {

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data-dir" || arg.starts_with("--data-dir=")) {
      std::string_view value;
      if (arg == "--data-dir") {
        if (i + 1 >= argc) {
          line.error = "--data-dir needs a folder";
          return line;
        }
        value = argv[++i];
      } else {
        value = arg.substr(std::string_view("--data-dir=").size());
      }
      if (value.empty()) {
        line.error = "--data-dir needs a folder";
        return line;
      }
      if (line.dataDirectory) {
        line.error = "--data-dir is given twice";
        return line;
      }
      line.dataDirectory = std::filesystem::path(value);
      continue;
    }
    line.rest.emplace_back(arg);
  }
  return line;
}

std::filesystem::path userDefaultsFileBelow(const std::filesystem::path& dataDirectory) {
  return dataDirectory / ".config" / "com.zelk" / "Tintwell.json";
}

DataPlaces makeDataPlaces(const std::optional<std::filesystem::path>& dataDirectory) {
  DataPlaces places;
  if (!dataDirectory) {
    places.locations = store::StorageLocations::standard();
    places.defaults = std::make_unique<QtUserDefaults>();
    places.secrets = std::make_unique<KeyringSecretStore>(KeyringSecretStore::userOptions());
    return places;
  }
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(*dataDirectory, error);
  if (error)
    throw std::runtime_error("The data folder " + dataDirectory->string() + " cannot be used.");
  const bool made = std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    throw std::runtime_error("The data folder " + folder.string() + " cannot be made.");
  }
  if (made) ::chmod(folder.c_str(), 0700);
  places.locations = store::StorageLocations::below(folder);
  places.defaults = std::make_unique<QtUserDefaults>(userDefaultsFileBelow(folder));
  places.secrets =
      std::make_unique<KeyringSecretStore>(KeyringSecretStore::fileOnlyOptions(folder / ".config"));
  return places;
}

}  // namespace tintwell::platform
