// tintwell-probe watch, run as a program against the fake printer's executable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/json_value.hpp"
#include "support/child_process.hpp"

namespace tintwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives an empty string when the file cannot be opened, which the wait for the port takes as
// "nothing yet".
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text after the last newline is dropped: "a\nb" gives only "a". An empty line is kept as an empty
// string.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// A scratch folder for one test.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("probe-watch-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

// A status of -1 means the probe did not start or was killed by a signal, as with waitForChild.
struct ProbeRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Blocks until the probe exits, so the arguments must make it end by themselves, through --seconds
// or by being refused. Runs in one scratch folder share their output files, which spawnChild
// truncates at each start; the text is therefore copied into the result before the next run.
ProbeRun probe(const Scratch& s, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {TINTWELL_PROBE, "watch"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const fs::path out = s.dir / "probe.out", err = s.dir / "probe.err";
  ProbeRun run;
  const pid_t pid = test_support::spawnChild(argv, out, err);
  if (pid > 0) run.status = test_support::waitForChild(pid);
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

// The fake printer's executable, stopped when the test ends.
struct FakeProcess {
  pid_t pid = -1;
  std::string port;
  explicit FakeProcess(const Scratch& s) {
    const fs::path out = s.dir / "fake.out";
    pid = test_support::spawnChild({TINTWELL_FAKE_PRINTER, "--press-after-ms", "100"}, out,
                                   s.dir / "fake.err");
    // Tries 500 times, 10 ms apart, so about five seconds. If no complete line arrives, `port`
    // stays empty and the test has to check for that.
    for (int i = 0; i < 500 && port.empty(); ++i) {
      const auto lines = linesOf(slurp(out));
      if (!lines.empty())
        port = lines.front();
      else
        std::this_thread::sleep_for(10ms);
    }
  }
  // The check on `pid` matters: kill with -1 would signal every process this user may signal.
  // Waiting afterwards reaps the child.
  ~FakeProcess() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      test_support::waitForChild(pid);
    }
  }
};

// `events` holds the lines that could be parsed; a single bad line clears `parsed` without
// stopping the rest.
struct Watched {
  std::vector<JSONValue> events;
  bool parsed = true;
};

Watched parse(const std::string& out) {
  Watched w;
  for (const auto& line : linesOf(out)) {
    try {
      w.events.push_back(JSONValue::parse(line));
    } catch (const JSONParseError&) {
      w.parsed = false;
    }
  }
  return w;
}

// An empty name stands for a missing or non-string "event", so callers can compare without
// checking for null.
std::string eventName(const JSONValue& e) {
  const JSONValue* name = e.member("event");
  return name && name->stringValue() ? *name->stringValue() : "";
}

// The three lists must each hold something, while for the two ambient values it is enough that the
// member is there.
bool isFullReachableSnapshot(const JSONValue& e) {
  const JSONValue* s = e.member("snapshot");
  if (s == nullptr) return false;
  const JSONValue* link = s->member("link");
  const auto nonEmpty = [&](const char* key) {
    const JSONValue* v = s->member(key);
    return v && v->arrayValue() && !v->arrayValue()->empty();
  };
  return link && link->stringValue() && *link->stringValue() == "reachable" &&
         nonEmpty("cartridges") && nonEmpty("fluids") && nonEmpty("heads") &&
         s->member("ambientCelsius") && s->member("ambientHumidity");
}

// The order of the first two locals counts: the fake printer is stopped before the folder holding
// its output is removed.
TEST(ProbeWatch, PairsThenLogsInWithTheStoredToken) {
  Scratch scratch;
  FakeProcess fake(scratch);
  ASSERT_FALSE(fake.port.empty());
  const std::string address = "127.0.0.1:" + fake.port;
  const std::string tokenFile = (scratch.dir / "token.json").string();

  const ProbeRun first = probe(scratch, {address, "--token-file", tokenFile, "--seconds", "4"});
  EXPECT_EQ(first.status, 0) << first.err;
  const Watched watched = parse(first.out);
  EXPECT_TRUE(watched.parsed) << first.out;
  std::vector<std::string> names;
  for (const auto& e : watched.events) names.push_back(eventName(e));
  EXPECT_NE(std::find(names.begin(), names.end(), "pairingToken"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "certificatePin"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "completedJobs"), names.end());
  EXPECT_TRUE(std::any_of(watched.events.begin(), watched.events.end(), isFullReachableSnapshot))
      << first.out;
  // One member means the name alone: the event tells that a secret was stored but does not carry
  // it.
  for (const auto& e : watched.events) {
    if (eventName(e) == "pairingToken" || eventName(e) == "certificatePin") {
      EXPECT_EQ(e.objectValue()->size(), 1u);
    }
  }

  // The secrets live in the file, readable by the user alone, and nowhere in the output.
  struct stat info {};
  ASSERT_EQ(::stat(tokenFile.c_str(), &info), 0);
  // The mask strips the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const JSONValue stored = JSONValue::parse(slurp(tokenFile));
  const std::string token = *stored.member("pairingToken")->stringValue();
  const std::string pin = *stored.member("certificatePin")->stringValue();
  EXPECT_EQ(token, "PT-1");
  EXPECT_EQ(pin.size(), 64u);
  // The checks above also prove both strings non-empty; an empty one would be found at position 0
  // in any output.
  EXPECT_EQ(first.out.find(token), std::string::npos);
  EXPECT_EQ(first.out.find(pin), std::string::npos);

  // With the token and pin from the file, no pairing and nothing new to store.
  const ProbeRun second = probe(scratch, {address, "--seconds", "2", "--token-file", tokenFile});
  EXPECT_EQ(second.status, 0) << second.err;
  const Watched again = parse(second.out);
  EXPECT_TRUE(std::any_of(again.events.begin(), again.events.end(), isFullReachableSnapshot));
  // Pairing again would show in three ways: either of the two storing events, or a snapshot whose
  // link is "pairing".
  for (const auto& e : again.events) {
    EXPECT_NE(eventName(e), "pairingToken");
    EXPECT_NE(eventName(e), "certificatePin");
    if (const JSONValue* s = e.member("snapshot")) {
      EXPECT_NE(*s->member("link")->stringValue(), "pairing");
    }
  }
}

// The cases cover a missing address, a bad or negative number, an option without its value, an
// unknown option and a second address. Each must end with status 2 and leave standard output
// empty, so no fake printer is started.
TEST(ProbeWatch, BadArgumentsExitWithUsage) {
  Scratch scratch;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--seconds", "2"},
      {"127.0.0.1:1", "--seconds", "x"},
      {"127.0.0.1:1", "--seconds", "-1"},
      {"127.0.0.1:1", "--seconds"},
      {"127.0.0.1:1", "--token-file"},
      {"127.0.0.1:1", "--verbose"},
      {"127.0.0.1:1", "127.0.0.2:1"},
  };
  for (const auto& arguments : cases) {
    const ProbeRun run = probe(scratch, arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: tintwell-probe watch ADDRESS"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(ProbeWatch, UnreadableTokenFileIsAnError) {
  Scratch scratch;
  const fs::path tokenFile = scratch.dir / "token.json";
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // probe starts.
  std::ofstream(tokenFile) << "not json";
  const ProbeRun run =
      probe(scratch, {"127.0.0.1:1", "--token-file", tokenFile.string(), "--seconds", "1"});
  // Status 1 keeps this failure apart from the 2 that bad arguments give.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot read the token file"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tintwell
