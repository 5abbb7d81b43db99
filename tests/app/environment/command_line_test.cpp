/*
 * Checks how a command line splits into a data folder, a remainder and an error, and that the
 * places made for a data folder lie inside it. The first test sends a table of argument lists
 * through parse(), which builds the argv that parseCommandLine reads. The second works on a real
 * folder under /tmp and removes it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform/data_folder.hpp"

namespace tintwell::platform {
namespace {

// Takes its arguments by value because argv needs writable characters. The pointers lead into the
// strings themselves, so the program name must go in before they are collected. Two arguments give
// a count of 3 and four pointers, the last one null.
CommandLine parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tintwell");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, TakesTheDataFolderAndLeavesTheRestInOrder) {
  struct Row {
    std::vector<std::string> arguments;
    std::optional<std::string> dataDirectory;
    std::vector<std::string> rest;
    std::string error;
  };
  const Row rows[] = {
      {{}, std::nullopt, {}, ""},
      {{"--data-dir", "/tmp/run"}, "/tmp/run", {}, ""},
      {{"--data-dir=/tmp/run", "-platform", "offscreen"},
       "/tmp/run",
       {"-platform", "offscreen"},
       ""},
      {{"10.0.0.7", "--data-dir", "relative/folder", "--seconds", "5"},
       "relative/folder",
       {"10.0.0.7", "--seconds", "5"},
       ""},
      {{"--data-dir"}, std::nullopt, {}, "--data-dir needs a folder"},
      {{"--data-dir="}, std::nullopt, {}, "--data-dir needs a folder"},
      {{"--data-dir", "a", "--data-dir", "b"}, "a", {}, "--data-dir is given twice"},
  };
  for (const Row& row : rows) {
    const CommandLine line = parse(row.arguments);
    EXPECT_EQ(line.error, row.error);
    // A row with an error checks nothing else, so the "a" in the row with the doubled option is
    // not compared.
    if (!row.error.empty()) continue;
    ASSERT_EQ(line.dataDirectory.has_value(), row.dataDirectory.has_value());
    if (row.dataDirectory) {
      EXPECT_EQ(line.dataDirectory->string(), *row.dataDirectory);
    }
    EXPECT_EQ(line.rest, row.rest);
  }
}

TEST(DataPlaces, EverythingOfARunWithADataFolderLiesBelowIt) {
  char pattern[] = "/tmp/tintwell-places-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path root = pattern;
  // Neither level exists yet, so the parent folder has to be created as well.
  const std::filesystem::path folder = root / "new" / "data";
  {
    DataPlaces places = makeDataPlaces(folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const auto below = [&](const std::filesystem::path& path) {
      // Normalising first resolves "..", so a path that climbs out of the folder cannot pass by
      // its beginning.
      const std::string text = path.lexically_normal().string();
      return text.rfind(folder.string(), 0) == 0;
    };
    EXPECT_TRUE(below(places.locations.historyDirectory()));
    EXPECT_TRUE(below(places.locations.olderHistoryDirectory()));
    EXPECT_TRUE(below(places.locations.studioLogsDirectory()));
    EXPECT_TRUE(below(places.locations.temporaryDirectory));
    EXPECT_TRUE(below(userDefaultsFileBelow(folder)));
    const auto permissions = std::filesystem::status(folder).permissions();
    // Exact equality: the owner has full access, and one bit for the group or others fails this.
    EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  }
  // A plain file where the folder should be is refused with a text, not a crash.
  std::ofstream(root / "file") << "x";
  EXPECT_THROW(makeDataPlaces(root / "file"), std::runtime_error);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tintwell::platform
