// tintwell-probe import, run as a program on the fixture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "base/uuid.hpp"
#include "support/archive_builder.hpp"
#include "support/child_process.hpp"

namespace tintwell {
namespace {

namespace fs = std::filesystem;

// What one finished run of the program leaves behind; status is -1 until the child's exit status
// is stored.
struct ProbeRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, just as an
// empty file does.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `tintwell-probe import` with the given arguments, in UTC, its output collected in files.
ProbeRun probe(const std::vector<std::string>& arguments) {
  const fs::path dir = fs::temp_directory_path();
  // The process id keeps test processes running side by side apart. Runs within one process share
  // the names, so they have to follow one another.
  const std::string tag = std::to_string(::getpid());
  const fs::path out = dir / ("probe-out-" + tag), err = dir / ("probe-err-" + tag);
  std::vector<std::string> argv = {TINTWELL_PROBE, "import"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  test_support::ChildOptions options;
  options.stdoutPath = out;
  options.stderrPath = err;
  // The log's stamps are local times and the expected JSON holds fixed values, so the time zone
  // has to be fixed as well.
  options.environment = std::vector<std::string>{"TZ=UTC"};
  ProbeRun run;
  run.status = test_support::runChild(argv, options);
  // The files are read only after runChild has returned, and removed before the next run uses the
  // same names.
  run.out = slurp(out);
  run.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

const std::string fixtures = TINTWELL_STUDIO_FIXTURES;

TEST(TintwellProbeImport, PrintsTheResultAsJSON) {
  const ProbeRun run = probe({fixtures + "/main_all_kinds.log"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  // The first line feed is also the last character, so the output is exactly one line.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
  JSONValue printed = JSONValue::parse(run.out);
  // The events' ids are random: each must be a UUID; they are then numbered as in the file.
  const JSONValue::Array* events = printed.member("activityEvents")->arrayValue();
  ASSERT_NE(events, nullptr);
  JSONValue::Array numbered;
  for (std::size_t i = 0; i < events->size(); ++i) {
    // Works on a copy, because the id has to be replaced and the parsed array is reached through a
    // const pointer.
    JSONValue::Object event = *(*events)[i].objectValue();
    ASSERT_TRUE(UUID::fromString(*event.at("id").stringValue()));
    std::string id = std::to_string(i + 1);
    // Pads the number to the 12 digits of a UUID's last group: for i = 0, eleven zeros go before
    // "1".
    id.insert(0, 12 - id.size(), '0');
    event["id"] = JSONValue::string("00000000-0000-0000-0000-" + id);
    numbered.push_back(JSONValue::object(std::move(event)));
  }
  JSONValue::Object object = *printed.objectValue();
  object["activityEvents"] = JSONValue::array(std::move(numbered));
  // With the ids numbered, the two documents are compared as parsed values, so spacing in the
  // expected file does not matter.
  EXPECT_EQ(JSONValue::object(std::move(object)),
            JSONValue::parse(slurp(fixtures + "/main_all_kinds.expected.json")));
}

TEST(TintwellProbeImport, ErrorsGoToStandardError) {
  // A failed import exits with 1, prints nothing on standard output and names the file along with
  // the system's error text.
  const ProbeRun missing = probe({"/nonexistent/main.log"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "/nonexistent/main.log: No such file or directory\n");

  const fs::path zip = fs::temp_directory_path() / ("probe-" + std::to_string(::getpid()) + ".zip");
  const auto archive = test_support::buildZip({{.name = "readme.txt", .content = "x"}});
  std::ofstream(zip, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.bytes.data()),
             static_cast<std::streamsize>(archive.bytes.size()));
  const ProbeRun empty = probe({zip.string()});
  fs::remove(zip);
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "No main.log files were found in that archive.\n");

  // A call without files is a usage error and has its own exit status, 2.
  EXPECT_EQ(probe({}).status, 2);
}

}  // namespace
}  // namespace tintwell
