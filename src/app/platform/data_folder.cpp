#include "app/platform/data_folder.hpp"

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "app/platform/keyring_secret_store.hpp"
#include "app/platform/qt_user_defaults.hpp"
#include "store/private_folder.hpp"

namespace tintwell::platform {

// Parsing stops at the first error, so the other fields may be only partly filled; check error
// first.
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
        // The next argument is taken as it stands, even if it starts with dashes.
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

namespace {

// A folder that holds files of ours. One that cannot be made is left to whoever writes there
// (that write then fails and says so); one that another user owns or that stays open to
// others stops the start.
void claimKeptFolder(const std::filesystem::path& folder) {
  store::FolderClaim claim = store::claimPrivateFolder(folder);
  if (claim.outcome == store::FolderClaim::Outcome::refused) {
    throw std::runtime_error(std::move(claim.problem));
  }
}

}  // namespace

std::filesystem::path userDefaultsFileBelow(const std::filesystem::path& dataDirectory) {
  return dataDirectory / ".config" / "com.zelk" / "Tintwell.json";
}

DataPlaces makeDataPlaces(const std::optional<std::filesystem::path>& dataDirectory) {
  DataPlaces places;
  if (!dataDirectory) {
    places.locations = store::StorageLocations::standard();
    auto defaults = std::make_unique<QtUserDefaults>();
#ifndef __APPLE__
    // Our own folder below the desktop's configuration folder (on macOS the file lies among
    // every application's preferences, in a folder that is not ours to narrow).
    claimKeptFolder(defaults->fileName().parent_path());
#endif
    places.defaults = std::move(defaults);
    places.secrets = std::make_unique<KeyringSecretStore>(KeyringSecretStore::userOptions());
    return places;
  }
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(*dataDirectory, error);
  if (error)
    throw std::runtime_error("The data folder " + dataDirectory->string() + " cannot be used.");
  if (store::FolderClaim claim = store::claimPrivateFolder(folder); !claim.own()) {
    throw std::runtime_error(std::move(claim.problem));
  }
  places.locations = store::StorageLocations::below(folder);
  // The folders below it that hold our files; the history folder is the store's to check.
  const std::filesystem::path historyFolder = places.locations.historyDirectory();
  for (std::filesystem::path kept = historyFolder.parent_path();
       kept != folder && kept != kept.parent_path(); kept = kept.parent_path()) {
    claimKeptFolder(kept);
  }
  claimKeptFolder(folder / ".config");
  claimKeptFolder(userDefaultsFileBelow(folder).parent_path());
  places.defaults = std::make_unique<QtUserDefaults>(userDefaultsFileBelow(folder));
  places.secrets =
      std::make_unique<KeyringSecretStore>(KeyringSecretStore::fileOnlyOptions(folder / ".config"));
  return places;
}

}  // namespace tintwell::platform
