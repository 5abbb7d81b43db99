// One process per history folder, and the folder and its files kept to their user: the store
// takes the folder's lock and makes the folder private before it reads or writes anything,
// and narrows rights without ever widening them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/instance_lock.hpp"
#include "store/private_folder.hpp"
#include "store/settings_store.hpp"
#include "store/tintwell_database.hpp"
#include "store_test_support.hpp"

namespace tintwell::store {
namespace {

namespace fs = std::filesystem;
using test_support::MemoryUserDefaults;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;

// A user id nobody on the machine has, for folders that belong to someone else.
constexpr uid_t otherUser = 54321;

// Reads the link itself, not its target, and keeps the set-id and sticky bits along with the nine
// rights bits. A path that cannot be read gives 0, which none of the modes expected below equals,
// so a missing file fails the comparison.
unsigned modeOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// What one start of the program has to itself. A fresh one for each store shows what that start
// wrote, and leaves the folder as the only thing two starts share.
struct Start {
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
};

class HistoryFolderLock : public testing::Test {
 protected:
  StorageLocations locations() const { return StorageLocations::below(folder.path()); }
  fs::path history() const { return locations().historyDirectory(); }

  TemporaryFolder folder;
};

TEST_F(HistoryFolderLock, ASecondStoreOnTheFolderIsRefusedBeforeItWritesAnything) {
  Start first;
  auto running = std::make_unique<SettingsStore>(first.defaults, first.secrets, locations());
  running->saveHost("10.0.0.2");

  Start second;
  try {
    // Reaching FAIL means the constructor returned. An exception of another type is not caught
    // here and fails the test as well.
    SettingsStore refused(second.defaults, second.secrets, locations());
    FAIL() << "a second store opened the folder";
  } catch (const StoreStartRefused& error) {
    EXPECT_TRUE(error.heldByAnother());
    EXPECT_NE(std::string(error.what()).find(history().string()), std::string::npos)
        << error.what();
  }
  // The refused start left its own defaults and secrets untouched, and the running store still
  // answers.
  EXPECT_TRUE(second.defaults.values.empty());
  EXPECT_EQ(second.secrets.writes, 0);
  EXPECT_EQ(running->loadHost(), "10.0.0.2");

  // Once the first is gone the folder is free again.
  running.reset();
  Start third;
  SettingsStore next(third.defaults, third.secrets, locations());
  // The third start has empty defaults, so the host can only come from the folder.
  EXPECT_EQ(next.loadHost(), "10.0.0.2");
  EXPECT_EQ(next.databasePlacement(), DatabasePlacement::historyFolder);
}

TEST_F(HistoryFolderLock, ALockAlreadyTakenForTheFolderIsKept) {
  fs::create_directories(history());
  InstanceLock lock = InstanceLock::take(history());
  ASSERT_TRUE(lock.held());
  Start start;
  // The lock moves into the store. Had the store tried to take one of its own, this one would have
  // been in its way and the start would have been refused.
  SettingsStore store(start.defaults, start.secrets, locations(), std::move(lock));
  EXPECT_EQ(store.databasePlacement(), DatabasePlacement::historyFolder);
  // The folder is still locked after the move, and a second take is refused even within the same
  // process.
  EXPECT_EQ(InstanceLock::take(history()).outcome(), InstanceLock::Outcome::heldByAnother);
}

TEST_F(HistoryFolderLock, ALockFileThatIsASymbolicLinkStopsTheStart) {
  fs::create_directories(history());
  const fs::path target = folder / "elsewhere";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the link to it is made.
  std::ofstream(target) << "someone else's";
  fs::create_symlink(target, history() / InstanceLock::fileName);

  Start start;
  try {
    SettingsStore refused(start.defaults, start.secrets, locations());
    FAIL() << "the store went on without the lock";
  } catch (const StoreStartRefused& error) {
    EXPECT_FALSE(error.heldByAnother());
    // Here the message has to name the lock file itself, not just the folder as it does when
    // another store holds the lock.
    EXPECT_NE(std::string(error.what()).find((history() / InstanceLock::fileName).string()),
              std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(fs::exists(history() / "tintwell.sqlite"));
  EXPECT_TRUE(start.defaults.values.empty());
  std::ifstream in(target);
  // Unchanged bytes show that the link was not followed to truncate or write its target.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

TEST_F(HistoryFolderLock, AHistoryFolderThatCannotBeMadeStartsOnADatabaseOfItsOwn) {
  // A file where the history folder's parent should be.
  fs::create_directories(folder / ".local");
  // A regular file in the path stops folders being made below it for root too, which missing write
  // rights would not.
  std::ofstream(folder / ".local" / "share") << "not a folder";

  Start first;
  SettingsStore store(first.defaults, first.secrets, locations());
  EXPECT_EQ(store.databasePlacement(), DatabasePlacement::temporaryFolder);
  store.saveHost("10.0.0.3");
  EXPECT_EQ(store.loadHost(), "10.0.0.3");
  // That database is the process's own: another start needs no lock either.
  Start second;
  SettingsStore other(second.defaults, second.secrets, locations());
  EXPECT_EQ(other.databasePlacement(), DatabasePlacement::temporaryFolder);
  // Both stores are alive at once, so separate paths are what keeps them from meeting on one
  // database.
  EXPECT_NE(other.database().path(), store.database().path());
  EXPECT_EQ(modeOf(fs::path(store.database().path()).parent_path()), 0700U);
}

TEST_F(HistoryFolderLock, AHistoryFolderOfAnotherUserStopsTheStartNamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  fs::create_directories(history());
  // The folder is given away while still empty, so whatever is found in it later came from the
  // refused start.
  ASSERT_EQ(::chown(history().c_str(), otherUser, otherUser), 0);

  Start start;
  try {
    SettingsStore refused(start.defaults, start.secrets, locations());
    FAIL() << "the store used another user's folder";
  } catch (const StoreStartRefused& error) {
    EXPECT_FALSE(error.heldByAnother());
    EXPECT_NE(std::string(error.what()).find(history().string() + " belongs to another user"),
              std::string::npos)
        << error.what();
  }
  // The test runs as root, which could have written here regardless of the owner. An empty folder
  // therefore means the owner was checked before the lock file or database was made.
  EXPECT_TRUE(fs::is_empty(history()));
  EXPECT_TRUE(start.defaults.values.empty());
}

TEST(PrivateFolder, RightsAreNarrowedAndNeverWidened) {
  struct Case {
    unsigned before;
    unsigned after;
  };
  // The result is the old mode with the group and other bits cleared: 0750 becomes 0700 and 0311
  // becomes 0300. An owner right that was missing stays missing, so 0500 is not raised to 0700.
  for (const Case c : {Case{0755, 0700}, Case{0777, 0700}, Case{0750, 0700}, Case{0700, 0700},
                       Case{0500, 0500}, Case{0311, 0300}}) {
    TemporaryFolder folder;
    const fs::path kept = folder / "kept";
    fs::create_directory(kept);
    // Set with chmod because the mode given at creation is cut by the umask, which differs between
    // machines.
    ASSERT_EQ(::chmod(kept.c_str(), c.before), 0);
    EXPECT_TRUE(claimPrivateFolder(kept).own()) << std::oct << c.before;
    EXPECT_EQ(modeOf(kept), c.after) << std::oct << c.before;

    const fs::path file = folder / "file";
    std::ofstream(file) << "x";
    // Files go through the same table, so an execute bit of the owner survives: 0755 becomes 0700,
    // not 0600.
    ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
    EXPECT_TRUE(narrowToOwner(file));
    EXPECT_EQ(modeOf(file), c.after) << std::oct << c.before;
  }
}

TEST(PrivateFolder, MissingFoldersAreMadePrivateAndAFileInTheWayCannotBeUsed) {
  TemporaryFolder folder;
  // Neither level exists yet. The parent made on the way has to be as private as the folder asked
  // for.
  const fs::path deep = folder / "a" / "b";
  EXPECT_TRUE(claimPrivateFolder(deep).own());
  EXPECT_EQ(modeOf(folder / "a"), 0700U);
  EXPECT_EQ(modeOf(deep), 0700U);

  std::ofstream(folder / "file") << "x";
  // The path exists but is no folder, so the claim reports an outcome and a text naming the path
  // instead of throwing.
  const FolderClaim blocked = claimPrivateFolder(folder / "file");
  EXPECT_EQ(blocked.outcome, FolderClaim::Outcome::cannotCreate);
  EXPECT_NE(blocked.problem.find((folder / "file").string()), std::string::npos);
}

TEST(DatabaseRights, OpeningNarrowsButNeverWidens) {
  // Root writes what its rights would forbid, so the read-only modes can be opened at all.
  if (::geteuid() != 0) GTEST_SKIP() << "a 0400 database and a 0500 folder open only for root";
  struct Case {
    unsigned folderBefore, fileBefore, folderAfter, fileAfter;
  };
  // The first row is already narrower than 0700 and 0600 and must stay so. In the others only the
  // owner's bits remain, as in 0644 to 0600.
  for (const Case c :
       {Case{0500, 0400, 0500, 0400}, Case{0755, 0644, 0700, 0600}, Case{0750, 0640, 0700, 0600}}) {
    TemporaryFolder folder;
    const fs::path history = folder / "history";
    { TintwellDatabase created(history); }
    // The first database closed at the end of its block, so these are the modes the second opening
    // finds.
    ASSERT_EQ(::chmod((history / "tintwell.sqlite").c_str(), c.fileBefore), 0);
    ASSERT_EQ(::chmod(history.c_str(), c.folderBefore), 0);
    { TintwellDatabase reopened(history); }
    EXPECT_EQ(modeOf(history), c.folderAfter) << std::oct << c.folderBefore;
    EXPECT_EQ(modeOf(history / "tintwell.sqlite"), c.fileAfter) << std::oct << c.fileBefore;
  }
}

}  // namespace
}  // namespace tintwell::store
