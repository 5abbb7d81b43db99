#pragma once

#include <filesystem>
#include <string>

namespace tintwell::store {

// What became of a folder the application keeps files in.
struct FolderClaim {
  enum class Outcome {
    // The folder is there, this user's own, and closed to group and others.
    own,
    // It is missing and could not be made (a file in its place, a parent without rights).
    cannotCreate,
    // Another user owns it, or it could not be closed to group and others: nothing of ours
    // may be kept in it.
    refused,
  };
  Outcome outcome = Outcome::own;
  // For the two failures: a sentence for the user that names the folder.
  std::string problem;

  bool own() const { return outcome == Outcome::own; }
};

// Makes `folder` one of this user's own: what is missing of it is created 0700, then the
// folder (a symbolic link to it is followed) must belong to this user, and loses its group
// and other rights. Rights are only ever removed, never added: a 0500 folder stays 0500.
FolderClaim claimPrivateFolder(const std::filesystem::path& folder);

// Removes the group and other rights of the file or folder at `path` without adding any and
// without following a symbolic link; true when nothing is left to remove.
bool narrowToOwner(const std::filesystem::path& path);

}  // namespace tintwell::store
