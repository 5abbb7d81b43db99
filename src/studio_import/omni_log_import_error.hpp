#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace tintwell {

// What can end a Studio log import; the description is the text the user sees.
class OmniLogImportError : public std::exception {
 public:
  enum class Kind {
    unreadableFile,
    unsupportedCompression,
    noMainLog,
    corruptArchive,
    studioLogsNotFound,
    outOfMemory
  };

  static OmniLogImportError unreadableFile(std::string fileName);
  static OmniLogImportError unsupportedCompression(std::int64_t method);
  static OmniLogImportError noMainLog();
  static OmniLogImportError corruptArchive();
  static OmniLogImportError studioLogsNotFound();
  // An allocation failed while a log was read or parsed.
  static OmniLogImportError outOfMemory();
  // Names `folder` in place of the standard log folder (a store on another home folder).
  static OmniLogImportError studioLogsNotFound(const std::filesystem::path& folder);

  Kind kind() const noexcept { return kind_; }
  // Payloads: the file name of unreadableFile (or the folder studioLogsNotFound names, when
  // given), the method of unsupportedCompression.
  const std::string& fileName() const noexcept { return fileName_; }
  std::int64_t method() const noexcept { return method_; }

  // Built at each call: the studioLogsNotFound text names the log folder as it is now.
  std::string errorDescription() const;
  // The description as it was when the error was made.
  const char* what() const noexcept override { return description_.c_str(); }

  // Equal when the case and its payload are.
  friend bool operator==(const OmniLogImportError& a, const OmniLogImportError& b) noexcept {
    return a.kind_ == b.kind_ && a.fileName_ == b.fileName_ && a.method_ == b.method_;
  }

 private:
  OmniLogImportError(Kind kind, std::string fileName, std::int64_t method);

  Kind kind_;
  std::string fileName_;
  std::int64_t method_ = 0;
  std::string description_;
};

}  // namespace tintwell
