// tintwell-probe watch while the fake printer's executable pushes a print job from start to
// finish: the job's progress in the snapshots, then its events and record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A file that cannot be opened reads as an empty string, so the polling below may ask for output
// before there is any.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The complete lines of a text, each parsed; a line that is not JSON becomes null.
std::vector<JSONValue> jsonLines(const std::string& text) {
  // Only text ended by a newline counts: a line the probe is still writing is left for the next
  // poll rather than parsed in half.
  std::vector<JSONValue> values;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    try {
      values.push_back(JSONValue::parse(text.substr(start, end - start)));
    } catch (const JSONParseError&) {
      // A null in place of the bad line lets the test count such lines once the probe has ended.
      values.push_back(JSONValue::null());
    }
  }
  return values;
}

// The process id in the name keeps test processes that run at the same time out of each other's
// folder.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("probe-job-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

// The condition is tested before the deadline, so it runs at least once, and one that comes true
// during the last sleep still counts.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Null when the key is missing or its value is no string; callers test the result where a member
// is optional.
const std::string* text(const JSONValue& v, std::string_view key) {
  const JSONValue* m = v.member(key);
  return m ? m->stringValue() : nullptr;
}

// "snapshot:<progress>" for the snapshots of the job named Mug, "event:<title>|<detail>" and
// "record:<task id> <status>" for those of task T-probe; nothing for the rest.
std::vector<std::string> jobLines(const std::vector<JSONValue>& events) {
  std::vector<std::string> lines;
  for (const JSONValue& e : events) {
    const std::string* kind = text(e, "event");
    if (kind == nullptr) continue;
    if (*kind == "snapshot") {
      const JSONValue& s = *e.member("snapshot");
      const std::string* name = text(s, "jobName");
      const JSONValue* progress = s.member("jobProgress");
      if (name && *name == "Mug" && progress && progress->numberValue()) {
        // The cast drops any fraction, so 25.9 would print as 25.
        lines.push_back("snapshot:" + std::to_string(static_cast<int>(*progress->numberValue())));
      }
    } else if (*kind == "jobEvent") {
      const JSONValue& j = *e.member("jobEvent");
      const std::string* task = text(j, "taskID");
      if (task && *task == "T-probe")
        lines.push_back("event:" + *text(j, "title") + "|" + *text(j, "detail"));
    } else if (*kind == "completedJobs") {
      for (const JSONValue& r : *e.member("jobs")->arrayValue()) {
        if (*text(r, "taskID") == "T-probe")
          lines.push_back("record:T-probe " + *text(r, "status"));
      }
    }
  }
  // Each task update yields two snapshots of the same progress; one is enough here.
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

TEST(ProbeWatch, PrintsAPushedJobFromProgressToFinish) {
  Scratch scratch;
  // The fake printer takes its command from this pipe: input[0] becomes its standard input,
  // input[1] stays here for writing.
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const fs::path fakeOut = scratch.dir / "fake.out";
  const pid_t fake = test_support::spawnChild({TINTWELL_FAKE_PRINTER, "--press-after-ms", "100"},
                                              fakeOut, scratch.dir / "fake.err", input[0]);
  ::close(input[0]);
  ASSERT_GT(fake, 0);
  std::string port;
  // `port` is overwritten on each poll and may hold part of the number until the newline has
  // arrived; only then does the wait end.
  ASSERT_TRUE(waitUntil([&] {
    const std::string out = slurp(fakeOut);
    port = out.substr(0, out.find('\n'));
    return out.find('\n') != std::string::npos;
  }));

  const fs::path probeOut = scratch.dir / "probe.out";
  const pid_t probe =
      test_support::spawnChild({TINTWELL_PROBE, "watch", "127.0.0.1:" + port, "--token-file",
                                (scratch.dir / "token.json").string(), "--seconds", "60"},
                               probeOut, scratch.dir / "probe.err");
  ASSERT_GT(probe, 0);
  // Once round 0 has been applied the job starts.
  const auto polled = [&] {
    for (const JSONValue& e : jsonLines(slurp(probeOut))) {
      const JSONValue* s = e.member("snapshot");
      const JSONValue* cartridges = s ? s->member("cartridges") : nullptr;
      if (cartridges && cartridges->arrayValue() && !cartridges->arrayValue()->empty()) return true;
    }
    return false;
  };
  // Expectations rather than assertions from here on, so that a failed wait still reaches the
  // lines that stop both children.
  EXPECT_TRUE(waitUntil(polled));
  const std::string command = "job T-probe Mug\n";
  EXPECT_EQ(::write(input[1], command.data(), command.size()),
            static_cast<ssize_t>(command.size()));
  const auto finished = [&] {
    const auto lines = jobLines(jsonLines(slurp(probeOut)));
    // jobLines merges equal neighbours, so the second record is counted only if another line, here
    // a snapshot, stands between the two.
    return std::count(lines.begin(), lines.end(), "record:T-probe FINISHED") >= 2;
  };
  EXPECT_TRUE(waitUntil(finished));

  // stopChild gives -1 for a child killed by the signal, so 0 shows that the probe handled SIGINT
  // and exited by itself.
  EXPECT_EQ(test_support::stopChild(probe, SIGINT), 0);
  ::close(input[1]);
  test_support::stopChild(fake, SIGTERM);

  // Read once more now that the probe has ended and can add nothing.
  const std::vector<JSONValue> events = jsonLines(slurp(probeOut));
  EXPECT_EQ(std::count(events.begin(), events.end(), JSONValue::null()), 0);
  // Only neighbouring repeats were merged: "snapshot:0" stands twice because the start event came
  // between.
  EXPECT_EQ(jobLines(events),
            (std::vector<std::string>{"snapshot:0", "event:Job started|Mug", "snapshot:0",
                                      "snapshot:25", "snapshot:50", "snapshot:75", "snapshot:100",
                                      "event:Job finished|Mug \u00B7 2m", "record:T-probe FINISHED",
                                      "snapshot:100", "record:T-probe FINISHED"}));
}

}  // namespace
}  // namespace tintwell
