// tintwell-watch, the model without windows, run as a program against the fake printer's
// executable.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"

namespace tintwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that is absent or cannot be opened reads as an empty string, so waitForText can poll for
// output that is not there yet.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process id keeps test programs that run at the same time apart, but every Scratch in one
// process gets the same path, so one must be gone before the next is made. Tests declare it before
// their Child objects: destruction runs in reverse, so the programs have ended before their folder
// is removed.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("tintwell-watch-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

// Waits, within a generous limit, until the file holds `text`.
bool waitForText(const fs::path& file, const std::string& text) {
  // 6000 rounds of 10 ms are about 60 seconds, plus the time spent reading. Each round reads the
  // whole file again, so a text that arrives in two writes is still found.
  for (int i = 0; i < 6000; ++i) {
    if (slurp(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A pid of -1 means there is nothing to stop. The destructor ends the program when a failed ASSERT
// leaves the test early. It must not pass 0 or -1 to kill, which would signal a whole group of
// processes instead of one.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      test_support::waitForChild(pid);
    }
  }
  // waitForChild gives -1 for a program killed by the signal itself, so a result of 0 shows that
  // it handled SIGTERM and exited normally.
  int stop() {
    ::kill(pid, SIGTERM);
    const int status = test_support::waitForChild(pid);
    // The process has been waited for and its id may be given to another one, so the destructor
    // must not signal it again.
    pid = -1;
    return status;
  }
};

TEST(TintwellWatch, PrintsTheModelsChangesAndEndsCleanlyOnATerminationSignal) {
  Scratch scratch;
  Child fake;
  fake.pid = test_support::spawnChild({TINTWELL_FAKE_PRINTER, "--press-after-ms", "100"},
                                      scratch.dir / "fake.out", scratch.dir / "fake.err");
  // The fake printer prints its port as the first line. Waiting for the line break, not just for
  // any output, ensures the number is complete.
  ASSERT_TRUE(waitForText(scratch.dir / "fake.out", "\n"));
  std::string port = slurp(scratch.dir / "fake.out");
  port = port.substr(0, port.find('\n'));
  const std::string address = "127.0.0.1:" + port;
  const fs::path data = scratch.dir / "data";
  const fs::path out = scratch.dir / "watch.out";

  Child watch;
  watch.pid = test_support::spawnChild({TINTWELL_WATCH, address, "--data-dir", data.string()}, out,
                                       scratch.dir / "watch.err");
  ASSERT_TRUE(waitForText(out, "snapshot: link=reachable")) << slurp(scratch.dir / "watch.err");
  EXPECT_EQ(watch.stop(), 0) << slurp(scratch.dir / "watch.err");

  // Read after the program has ended, so nothing more can be added. In the order check below, a
  // missing pairing line fails too, because find then returns npos, the largest value.
  const std::string printed = slurp(out);
  EXPECT_EQ(printed.rfind("host: \"" + address + "\"\n", 0), 0U) << printed;
  // Pairing came before the printer answered, and each line names one public property.
  EXPECT_LT(printed.find("snapshot: link=pairing"), printed.find("snapshot: link=reachable"));
  for (const char* hidden : {"listenTask:", "session:", "hasPairingToken:", "started:"}) {
    EXPECT_EQ(printed.find(hidden), std::string::npos) << hidden;
  }
  // Everything stayed below the data folder: the address and the pairing are kept there.
  EXPECT_TRUE(fs::exists(data / ".local" / "share" / "Tintwell" / "tintwell.sqlite"));
  EXPECT_TRUE(fs::exists(data / ".config" / "Tintwell" / "pairing.json"));
}

TEST(TintwellWatch, RefusesAMissingDataFolder) {
  Scratch scratch;
  const pid_t pid = test_support::spawnChild({TINTWELL_WATCH, "127.0.0.1:9"}, scratch.dir / "out",
                                             scratch.dir / "err");
  // The program has to end by itself here: no signal is sent and the wait has no time limit. Code
  // 2 is the usage error; a start refused because of the folder gives 1 in the tests below.
  EXPECT_EQ(test_support::waitForChild(pid), 2);
  EXPECT_NE(slurp(scratch.dir / "err").find("usage"), std::string::npos);
}

fs::path historyBelow(const fs::path& data) {
  return data / ".local" / "share" / "Tintwell";
}

// Starts the driver without a printer to reach; once it printed its first line its store is
// open.
void startWatching(Child& watch, const Scratch& scratch, const fs::path& data,
                   const std::string& name, const std::string& address = {}) {
  std::vector<std::string> argv{TINTWELL_WATCH};
  if (!address.empty()) argv.push_back(address);
  argv.insert(argv.end(), {"--data-dir", data.string()});
  // The pid goes into the caller's Child before the wait, so the program is stopped even if its
  // first line never comes. A failed ASSERT here returns from this helper, not from the calling
  // test.
  watch.pid =
      test_support::spawnChild(argv, scratch.dir / (name + ".out"), scratch.dir / (name + ".err"));
  ASSERT_TRUE(waitForText(scratch.dir / (name + ".out"), "host: "))
      << slurp(scratch.dir / (name + ".err"));
}

TEST(TintwellWatch, ASecondDriverOnTheFolderIsRefusedAndWritesNothing) {
  Scratch scratch;
  const fs::path data = scratch.dir / "data";
  Child first;
  startWatching(first, scratch, data, "first", "127.0.0.1:9");

  const pid_t second =
      test_support::spawnChild({TINTWELL_WATCH, "127.0.0.1:10", "--data-dir", data.string()},
                               scratch.dir / "second.out", scratch.dir / "second.err");
  EXPECT_EQ(test_support::waitForChild(second), 1);
  EXPECT_NE(
      slurp(scratch.dir / "second.err")
          .find("Another Tintwell is already using the history in " + historyBelow(data).string()),
      std::string::npos)
      << slurp(scratch.dir / "second.err");
  EXPECT_EQ(slurp(scratch.dir / "second.out"), "");
  EXPECT_EQ(first.stop(), 0);

  // The address the refused start was given was never stored.
  Child later;
  // Without an address argument the host line must come from what was stored: port 9 from the
  // first run, not port 10 from the refused one.
  startWatching(later, scratch, data, "later");
  EXPECT_EQ(later.stop(), 0);
  EXPECT_EQ(slurp(scratch.dir / "later.out").rfind("host: \"127.0.0.1:9\"\n", 0), 0U)
      << slurp(scratch.dir / "later.out");
}

TEST(TintwellWatch, ALockFileThatIsASymbolicLinkStopsTheStart) {
  Scratch scratch;
  const fs::path data = scratch.dir / "data";
  fs::create_directories(historyBelow(data));
  // The link's target does not exist. Opening the lock through the link with permission to create
  // would make that file, which the last check would notice.
  fs::create_symlink(scratch.dir / "elsewhere", historyBelow(data) / "instance.lock");

  const pid_t pid =
      test_support::spawnChild({TINTWELL_WATCH, "127.0.0.1:9", "--data-dir", data.string()},
                               scratch.dir / "out", scratch.dir / "err");
  EXPECT_EQ(test_support::waitForChild(pid), 1);
  EXPECT_NE(slurp(scratch.dir / "err").find((historyBelow(data) / "instance.lock").string()),
            std::string::npos)
      << slurp(scratch.dir / "err");
  EXPECT_FALSE(fs::exists(historyBelow(data) / "tintwell.sqlite"));
  EXPECT_FALSE(fs::exists(scratch.dir / "elsewhere"));
}

TEST(TintwellWatch, AHistoryFolderThatCannotBeMadeStillStartsOnADatabaseOfItsOwn) {
  Scratch scratch;
  const fs::path data = scratch.dir / "data";
  fs::create_directories(data / ".local");
  // A plain file stands where a folder is needed, so nothing can be created below it. The
  // temporary stream closes at the end of this statement, before any program starts.
  std::ofstream(data / ".local" / "share") << "not a folder";

  // Each run's database is its own, so two at once are no conflict.
  Child first;
  Child second;
  startWatching(first, scratch, data, "first", "127.0.0.1:9");
  startWatching(second, scratch, data, "second", "127.0.0.1:9");
  EXPECT_EQ(first.stop(), 0) << slurp(scratch.dir / "first.err");
  EXPECT_EQ(second.stop(), 0) << slurp(scratch.dir / "second.err");
}

TEST(TintwellWatch, AFolderOfAnotherUserStopsTheStartNamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  for (const char* below : {"", ".local/share/Tintwell", ".config"}) {
    // Made anew in each round, so the folder given away in one round is removed before the next.
    Scratch scratch;
    const fs::path data = scratch.dir / "data";
    // Appending an empty path would add a trailing slash, and the expected message would then not
    // match the folder's name.
    const fs::path foreign = *below == '\0' ? data : data / below;
    fs::create_directories(foreign);
    // Just the last folder changes owner; parents made by create_directories, such as .local and
    // .local/share, stay with root.
    ASSERT_EQ(::chown(foreign.c_str(), 54321, 54321), 0);
    const pid_t pid =
        test_support::spawnChild({TINTWELL_WATCH, "127.0.0.1:9", "--data-dir", data.string()},
                                 scratch.dir / "out", scratch.dir / "err");
    EXPECT_EQ(test_support::waitForChild(pid), 1) << below;
    EXPECT_NE(slurp(scratch.dir / "err").find(foreign.string() + " belongs to another user"),
              std::string::npos)
        << slurp(scratch.dir / "err");
    EXPECT_FALSE(fs::exists(historyBelow(data) / "tintwell.sqlite")) << below;
  }
}

}  // namespace
}  // namespace tintwell
