/*
 * Builds the errors that end a log import and the English text for each. The factories are the way
 * to make one: each passes its kind and payload to the private constructor, with an empty name or
 * a zero where the kind has none, and the constructor stores the finished text for `what`.
 */
#include "studio_import/omni_log_import_error.hpp"

#include <charconv>
#include <utility>

#include "studio_import/studio_logs_directory.hpp"

namespace tintwell {

OmniLogImportError::OmniLogImportError(Kind kind, std::string fileName, std::int64_t method)
    : kind_(kind), fileName_(std::move(fileName)), method_(method) {
  // Set in the body because `errorDescription` reads the other members, which must be initialized
  // first. The stored copy also gives `what` a pointer that stays valid as long as the error is
  // unchanged.
  description_ = errorDescription();
}

OmniLogImportError OmniLogImportError::unreadableFile(std::string fileName) {
  return OmniLogImportError(Kind::unreadableFile, std::move(fileName), 0);
}

OmniLogImportError OmniLogImportError::unsupportedCompression(std::int64_t method) {
  return OmniLogImportError(Kind::unsupportedCompression, {}, method);
}

OmniLogImportError OmniLogImportError::noMainLog() {
  return OmniLogImportError(Kind::noMainLog, {}, 0);
}

OmniLogImportError OmniLogImportError::corruptArchive() {
  return OmniLogImportError(Kind::corruptArchive, {}, 0);
}

OmniLogImportError OmniLogImportError::outOfMemory() {
  return OmniLogImportError(Kind::outOfMemory, {}, 0);
}

OmniLogImportError OmniLogImportError::studioLogsNotFound() {
  return OmniLogImportError(Kind::studioLogsNotFound, {}, 0);
}

OmniLogImportError OmniLogImportError::studioLogsNotFound(const std::filesystem::path& folder) {
  return OmniLogImportError(Kind::studioLogsNotFound, folder.string(), 0);
}

std::string OmniLogImportError::errorDescription() const {
  switch (kind_) {
    case Kind::unreadableFile:
      return "Could not read " + fileName_ + ".";
    case Kind::unsupportedCompression: {
      // A 64-bit number needs at most 20 characters with its sign, so the conversion cannot run
      // out of room.
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, method_).ptr;
      return "Unsupported ZIP compression method (" + std::string(digits, end) + ").";
    }
    case Kind::noMainLog:
      return "No main.log files were found in that archive.";
    case Kind::corruptArchive:
      return "The log archive looks damaged.";
    case Kind::studioLogsNotFound:
      // An empty name means the standard folder, looked up at this call.
      return "xTool Studio logs were not found at " +
             (fileName_.empty() ? studioLogsDirectory().string() : fileName_) +
             ". Open xTool Studio once, or use Import archive\u2026";
    case Kind::outOfMemory:
      return "Not enough memory to read this log.";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

}  // namespace tintwell
