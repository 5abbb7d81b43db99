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

// An unopened file gives an empty string, so waitForText simply tries again.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("tintwell-watch-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

// Waits, within a generous limit, until the file holds `text`.
bool waitForText(const fs::path& file, const std::string& text) {
  // 6000 tries with 10 ms between them make at least a minute; the whole file is read anew each
  // time.
  for (int i = 0; i < 6000; ++i) {
    if (slurp(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Stops its process when a test leaves early through a failed assertion.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      test_support::waitForChild(pid);
    }
  }
  // Call it only with a started child, since kill with -1 reaches far more than one process.
  // Resetting `pid` keeps the destructor from signalling an id that has been reaped and may be in
  // use again.
  int stop() {
    ::kill(pid, SIGTERM);
    const int status = test_support::waitForChild(pid);
    pid = -1;
    return status;
  }
};

TEST(TintwellWatch, PrintsTheModelsChangesAndEndsCleanlyOnATerminationSignal) {
  Scratch scratch;
  Child fake;
  fake.pid = test_support::spawnChild({TINTWELL_FAKE_PRINTER, "--press-after-ms", "100"},
                                      scratch.dir / "fake.out", scratch.dir / "fake.err");
  // The newline shows that the port has been written in full.
  ASSERT_TRUE(waitForText(scratch.dir / "fake.out", "\n"));
  std::string port = slurp(scratch.dir / "fake.out");
  port = port.substr(0, port.find('\n'));
  const std::string address = "127.0.0.1:" + port;
  const fs::path data = scratch.dir / "data";
  const fs::path out = scratch.dir / "watch.out";

  // Declared after `fake` and `scratch`, so on an early return the watcher is stopped first, then
  // the printer, and the folder goes last.
  Child watch;
  watch.pid = test_support::spawnChild({TINTWELL_WATCH, address, "--data-dir", data.string()}, out,
                                       scratch.dir / "watch.err");
  ASSERT_TRUE(waitForText(out, "snapshot: link=reachable")) << slurp(scratch.dir / "watch.err");
  // Zero means the program handled SIGTERM and returned; death by the signal would give -1.
  EXPECT_EQ(watch.stop(), 0) << slurp(scratch.dir / "watch.err");

  const std::string printed = slurp(out);
  // rfind from position 0 can match only at the very start, so the host must be the first line
  // printed.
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

// Without --data-dir the program ends by itself with status 2, so a plain wait is enough.
TEST(TintwellWatch, RefusesAMissingDataFolder) {
  Scratch scratch;
  const pid_t pid = test_support::spawnChild({TINTWELL_WATCH, "127.0.0.1:9"}, scratch.dir / "out",
                                             scratch.dir / "err");
  EXPECT_EQ(test_support::waitForChild(pid), 2);
  EXPECT_NE(slurp(scratch.dir / "err").find("usage"), std::string::npos);
}

}  // namespace
}  // namespace tintwell
