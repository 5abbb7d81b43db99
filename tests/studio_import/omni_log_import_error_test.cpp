/*
 * Checks the wording and the equality of the import errors and where the Studio log folder is
 * looked for. The two belong together because the "not found" message names that folder, either
 * the default one or one passed in. The folder test changes HOME for the whole process and puts it
 * back before it compares anything.
 */
#include "studio_import/omni_log_import_error.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "studio_import/studio_logs_directory.hpp"

namespace tintwell {
namespace {

// Reads the home folder from the user database, independently of HOME, and gives an empty string
// if there is no entry or no folder in it.
std::string databaseHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(OmniLogImportError, Texts) {
  EXPECT_EQ(OmniLogImportError::unreadableFile("main.log").errorDescription(),
            "Could not read main.log.");
  EXPECT_EQ(OmniLogImportError::unsupportedCompression(12).errorDescription(),
            "Unsupported ZIP compression method (12).");
  EXPECT_EQ(OmniLogImportError::unsupportedCompression(99).errorDescription(),
            "Unsupported ZIP compression method (99).");
  EXPECT_EQ(OmniLogImportError::noMainLog().errorDescription(),
            "No main.log files were found in that archive.");
  EXPECT_EQ(OmniLogImportError::corruptArchive().errorDescription(),
            "The log archive looks damaged.");
  // Code that catches it as a plain exception gets the same text as errorDescription.
  EXPECT_EQ(std::string(OmniLogImportError::corruptArchive().what()),
            "The log archive looks damaged.");
  // The last character is one ellipsis, not three dots.
  EXPECT_EQ(OmniLogImportError::studioLogsNotFound().errorDescription(),
            "xTool Studio logs were not found at " + studioLogsDirectory().string() +
                ". Open xTool Studio once, or use Import archive\xE2\x80\xA6");
  // A store on another home folder names its own log folder.
  EXPECT_EQ(OmniLogImportError::studioLogsNotFound("/tmp/home/logs").errorDescription(),
            "xTool Studio logs were not found at /tmp/home/logs. Open xTool Studio once, or use "
            "Import archive\xE2\x80\xA6");
}

TEST(OmniLogImportError, EqualityComparesCaseAndPayload) {
  EXPECT_EQ(OmniLogImportError::unsupportedCompression(12),
            OmniLogImportError::unsupportedCompression(12));
  // The kind alone does not decide equality: two unsupported methods with different numbers are
  // different errors.
  EXPECT_NE(OmniLogImportError::unsupportedCompression(12),
            OmniLogImportError::unsupportedCompression(14));
  EXPECT_EQ(OmniLogImportError::unreadableFile("a"), OmniLogImportError::unreadableFile("a"));
  EXPECT_NE(OmniLogImportError::unreadableFile("a"), OmniLogImportError::unreadableFile("b"));
  EXPECT_NE(OmniLogImportError::noMainLog(), OmniLogImportError::corruptArchive());
  EXPECT_EQ(OmniLogImportError::corruptArchive().kind(), OmniLogImportError::Kind::corruptArchive);
}

TEST(StudioLogsDirectory, UsesTheUserDatabaseHomeNotHomeVariable) {
  const std::string home = databaseHome();
  ASSERT_FALSE(home.empty());
  const char* before = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  // This test runs alone in its process, so changing the variable here is safe.
  ::setenv("HOME", "/nonexistent/elsewhere", 1);
  // Asked for while HOME points elsewhere; a lookup through the variable would return a path under
  // /nonexistent.
  const std::string folder = studioLogsDirectory().string();
  // An unset variable is removed again instead of being set to an empty string, which is not the
  // same state.
  if (saved) {
    ::setenv("HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  // With a home of "/" the plain join would begin with two slashes, so the base becomes empty.
  const std::string base = home == "/" ? "" : home;
  EXPECT_EQ(folder, base + "/Library/Application Support/xTool Studio/logs");
  EXPECT_NE(folder.back(), '/');
}

}  // namespace
}  // namespace tintwell
