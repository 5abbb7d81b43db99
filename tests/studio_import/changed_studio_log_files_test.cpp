/*
 * Checks the search for main.log files under a folder and the choice of which to import again.
 * Each test works in its own temporary folder, builds a small tree there and sets modification
 * times by hand, so nothing depends on the clock. The steps are tested together through
 * changedStudioLogFiles, and apart as findMainLogFiles, logFileModificationTimes and
 * selectChangedLogs, which lets a file disappear between two steps. Stored times are keyed by the
 * full path text, so the tests build their keys from the same paths that the search returns.
 */
#include "studio_import/changed_studio_log_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tintwell {
namespace {

namespace fs = std::filesystem;

// Seconds since 2001 for the times the tests set.
constexpr std::int64_t kBaseSeconds = 1'700'000'000;
// 978,307,200 is the Unix time of 2001-01-01 UTC, so this is 721,692,800. It is the same moment as
// kBaseSeconds, counted from the other epoch.
constexpr double kBaseReference = 1'700'000'000.0 - 978'307'200.0;

class ChangedStudioLogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "studio-logs-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so root_ may be taken from pattern only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(root_, ec);
  }

  fs::path file(const std::string& relative) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "log\n";
    // Every file starts with the same time, so a test changes only the ones it wants to differ.
    setTime(path, kBaseSeconds, 0);
    return path;
  }

  // Returns void because ASSERT_EQ needs it. A failure here leaves only this helper, and the
  // calling test runs on.
  static void setTime(const fs::path& path, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                               {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  std::vector<std::string> relative(const std::vector<fs::path>& paths) const {
    std::vector<std::string> out;
    // Works on the path text alone, so it neither follows links nor needs the file to exist.
    for (const auto& p : paths) out.push_back(p.lexically_relative(root_).string());
    return out;
  }

  fs::path root_;
};

TEST_F(ChangedStudioLogFiles, FindsLogsAtAnyDepthInPathOrder) {
  file("main.log");
  file("b/2024/main.log");
  file("a/Main.Log");
  file("X/MAIN.LOG");
  file(".hidden/main.log");
  file("a/.cache/deep/main.log");
  file("a/.main.log");
  file("a/main.log.1");
  file("a/old_main.log");
  fs::create_directories(root_ / "folder/main.log");  // a folder is not a log
  // Links are neither logs nor followed, so a loop costs nothing.
  fs::create_directories(root_ / "c");
  fs::create_symlink(root_ / "main.log", root_ / "c/main.log");
  fs::create_directory_symlink(root_ / "b", root_ / "linked");
  fs::create_directory_symlink(root_, root_ / "loop");
  fs::create_symlink(root_ / "gone", root_ / "d-main.log");

  const auto logs = findMainLogFiles(root_);
  // The order is by byte, so the capital X comes before a. Letter case does not matter in the file
  // name, but names and folders starting with a dot are left out.
  EXPECT_EQ(relative(logs),
            (std::vector<std::string>{"X/MAIN.LOG", "a/Main.Log", "b/2024/main.log", "main.log"}));
  // A trailing slash on the folder changes nothing but the path text.
  EXPECT_EQ(findMainLogFiles(root_.string() + "/").size(), 4u);
}

TEST_F(ChangedStudioLogFiles, MissingFolderYieldsNothing) {
  EXPECT_TRUE(findMainLogFiles(root_ / "absent").empty());
  EXPECT_EQ(changedStudioLogFiles(root_ / "absent", {{"x", 1.0}}, true), ChangedStudioLogs{});
  // A file given as the folder yields nothing, even though its own name would match.
  const fs::path plain = file("main.log");
  EXPECT_TRUE(findMainLogFiles(plain).empty());
}

TEST_F(ChangedStudioLogFiles, SelectsNewAndChangedLogsByTime) {
  const fs::path same = file("same/main.log");
  const fs::path halfMs = file("half-ms/main.log");
  const fs::path twoMs = file("two-ms/main.log");
  const fs::path back = file("back/main.log");
  const fs::path fresh = file("fresh/main.log");
  // Against the stored time, 0.5 ms later counts as unchanged and 2 ms later as changed. One
  // second earlier is not selected either: only a later time counts.
  setTime(halfMs, kBaseSeconds, 500'000);
  setTime(twoMs, kBaseSeconds, 2'000'000);
  setTime(back, kBaseSeconds - 1, 0);
  const LogModificationTimes stored = {{same.string(), kBaseReference},
                                       {halfMs.string(), kBaseReference},
                                       {twoMs.string(), kBaseReference},
                                       {back.string(), kBaseReference},
                                       {(root_ / "removed/main.log").string(), kBaseReference}};

  const auto result = changedStudioLogFiles(root_, stored, false);
  EXPECT_EQ(relative(result.logs), (std::vector<std::string>{"fresh/main.log", "two-ms/main.log"}));
  ASSERT_EQ(result.current.size(), 5u);  // every log found, and only those
  // Near 7.2e8 neighbouring doubles lie about 1.2e-7 apart, so 1e-6 allows for rounding and still
  // tells 0.5 ms from none.
  EXPECT_NEAR(result.current.at(same.string()), kBaseReference, 1e-6);
  EXPECT_NEAR(result.current.at(halfMs.string()), kBaseReference + 0.0005, 1e-6);
  EXPECT_NEAR(result.current.at(twoMs.string()), kBaseReference + 0.002, 1e-6);
  EXPECT_NEAR(result.current.at(back.string()), kBaseReference - 1, 1e-6);
  EXPECT_TRUE(result.current.count(fresh.string()));

  // With true, all five are selected whatever their stored times; with nothing stored, false gives
  // the same.
  EXPECT_EQ(changedStudioLogFiles(root_, stored, true).logs.size(), 5u);
  EXPECT_EQ(changedStudioLogFiles(root_, {}, false).logs.size(), 5u);
  // Unchanged since the last sync: nothing to import.
  EXPECT_TRUE(changedStudioLogFiles(root_, result.current, false).logs.empty());
}

TEST_F(ChangedStudioLogFiles, VanishedLogHasNoTimeAndIsAlwaysSelected) {
  const fs::path kept = file("a/main.log");
  const fs::path vanished = file("b/main.log");
  const auto logs = findMainLogFiles(root_);
  ASSERT_EQ(logs.size(), 2u);
  fs::remove(vanished);
  const auto current = logFileModificationTimes(logs);
  EXPECT_EQ(current.size(), 1u);
  EXPECT_TRUE(current.count(kept.string()));
  const LogModificationTimes stored = {{kept.string(), kBaseReference},
                                       {vanished.string(), kBaseReference}};
  // Both logs have a stored time, but only the vanished one lacks a current time, and that alone
  // selects it.
  EXPECT_EQ(selectChangedLogs(logs, current, stored, false), std::vector<fs::path>{vanished});
}

}  // namespace
}  // namespace tintwell
