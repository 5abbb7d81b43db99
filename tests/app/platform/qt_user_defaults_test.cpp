/*
 * Checks that settings written by one process come back in the next with the same value and kind.
 * A test body first runs in the outer process, which only opens a session and launches the test
 * again inside it, up to two times; the children tell their turns apart by the session phase, the
 * first writing and the second checking. The session's folders are what links them, so whatever
 * the second child finds was on disk. One table of samples feeds both the writer and the checker,
 * which keeps the two in step.
 */
#include "app/platform/qt_user_defaults.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "private_session.hpp"
#include "qt_support.hpp"

// Values written in one run and read in the next, each run its own process: a second settings
// object in the same process could be served from Qt's cache of the file.

namespace tintwell::platform {
namespace {

using store::DefaultsData;
using store::DefaultsValue;

// An unset variable gives an empty path, because building a path from a null pointer is undefined.
// Appending to it then yields a relative path: with HOME unset, "defaults.json" in the working
// directory.
std::filesystem::path fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

const std::vector<std::pair<std::string, DefaultsValue>>& samples() {
  // Built on the first call and kept, so the returned reference stays valid. NaN has no place
  // here: it is unequal to itself, and the EXPECT_EQ loop would fail on it, so it has a key and a
  // check of its own. The byte sample passes its length, 9 (four bytes and the five of " text"),
  // because a plain C string would end at its leading zero.
  static const std::vector<std::pair<std::string, DefaultsValue>> values = {
      {"printerHost", std::string("192.168.1.20")},
      {"emptyText", std::string()},
      // Texts that another format would read back as something else.
      {"textTrue", std::string("true")},
      {"textNumber", std::string("21.3")},
      {"textAtSign", std::string("@ByteArray(abc)")},
      {"textBraces", std::string(R"({"data":"AAE="})")},
      {"textUnicode", std::string("Tintenstand \xc3\xbc \xe5\xa2\xa8 \xf0\x9f\x96\xa8")},
      {"textLines", std::string("one\ntwo\t\"three\"\\")},
      {"cartridgeGalleryExpanded", true},
      {"flagOff", false},
      {"initialSetupDate", 760000000.123456},
      {"wholeNumber", 3.0},
      {"negative", -0.1},
      {"tiny", std::numeric_limits<double>::denorm_min()},
      {"huge", std::numeric_limits<double>::max()},
      {"infinite", std::numeric_limits<double>::infinity()},
      {"cartridgeCosts", DefaultsData{R"({"K":12.5,"C":9})"}},
      {"bytes", DefaultsData{std::string("\0\x01\xff\xfe text", 9)}},
      {"emptyData", DefaultsData{}},
  };
  return values;
}

void writeSamples(QtUserDefaults& defaults) {
  for (const auto& [key, value] : samples()) defaults.setValue(key, value);
  defaults.setValue("removed", std::string("soon gone"));
  defaults.removeValue("removed");
  // The second call changes the kind as well as the value, so a reader must find the flag and no
  // trace of the text.
  defaults.setValue("changedKind", std::string("text first"));
  defaults.setValue("changedKind", true);
  defaults.setValue("notANumber", std::nan(""));
}

void expectSamples(const QtUserDefaults& defaults) {
  for (const auto& [key, value] : samples()) EXPECT_EQ(defaults.value(key), value) << key;
  EXPECT_FALSE(defaults.value("removed"));
  EXPECT_FALSE(defaults.value("neverSet"));
  EXPECT_EQ(defaults.value("changedKind"), DefaultsValue(true));
  const auto notANumber = defaults.value("notANumber");
  // Guards the dereference and the std::get below. A failed ASSERT leaves only this helper, not
  // the test that called it.
  ASSERT_TRUE(notANumber && std::holds_alternative<double>(*notANumber));
  EXPECT_TRUE(std::isnan(std::get<double>(*notANumber)));
}

// The session lives until both children are done, so they see the same folders. The second run is
// skipped after a failed first one, which may have left nothing to read.
void runTwice(const test::SessionSetup& setup) {
  test::PrivateSession session(setup);
  if (session.runCurrentTest("first run")) session.runCurrentTest("next run");
}

TEST(QtUserDefaults, ValuesKeepTheirKindsAcrossARestart) {
  if (!test::insidePrivateSession()) return runTwice(test::withoutBus());
  test::TestApplication application;
  QtUserDefaults defaults;
  EXPECT_EQ(defaults.fileName(), fromEnvironment("XDG_CONFIG_HOME") / "com.zelk" / "Tintwell.json");

  if (test::sessionPhase() == "first run") {
    writeSamples(defaults);
  } else {
    expectSamples(defaults);
  }
}

TEST(QtUserDefaults, AGivenFileIsUsedAndNothingElse) {
  if (!test::insidePrivateSession()) return runTwice(test::withoutBus());
  test::TestApplication application;
  const auto file = fromEnvironment("HOME") / "data-dir" / "defaults.json";
  QtUserDefaults defaults(file);
  EXPECT_EQ(defaults.fileName(), file);

  if (test::sessionPhase() == "first run") {
    writeSamples(defaults);
    // Checked while `defaults` is still alive, so the save may not wait for its destructor.
    EXPECT_TRUE(std::filesystem::exists(file));
  } else {
    expectSamples(defaults);
  }
  // Holds in both phases: neither writing nor reading a given file may create the default folder.
  EXPECT_FALSE(std::filesystem::exists(fromEnvironment("XDG_CONFIG_HOME") / "com.zelk"));
}

TEST(QtUserDefaults, ADamagedFileIsKeptAsideOnceBeforeTheNextSaveReplacesIt) {
  if (!test::insidePrivateSession()) return runTwice(test::withoutBus());
  test::TestApplication application;
  const auto file = fromEnvironment("HOME") / "defaults.json";
  const auto aside = fromEnvironment("HOME") / "defaults.json.damaged";
  // Ends inside the string value, without closing quote or brace, so it cannot be parsed as JSON.
  const std::string damaged = R"({"printerHost":"10.0.0.)";

  if (test::sessionPhase() == "first run") {
    std::ofstream(file, std::ios::binary) << damaged;
    // Set outright so that the umask does not decide it; the 0600 expected at the end then has to
    // come from a narrowing.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    test::LogCapture log;
    QtUserDefaults defaults(file);
    EXPECT_FALSE(defaults.value("printerHost"));
    EXPECT_FALSE(std::filesystem::exists(aside)) << "nothing moves before a save";
    defaults.setValue("printerHost", std::string("10.0.0.7"));
    defaults.setValue("printerPort", 28900.0);
    // Two saves but one line: the first moves the damaged file away, and the second finds the good
    // file the first one wrote.
    EXPECT_EQ(log.count("kept as " + aside.string()), 1u);
    EXPECT_EQ(log.count("Could not save"), 0u);
  } else {
    EXPECT_EQ(QtUserDefaults(file).value("printerHost"), DefaultsValue(std::string("10.0.0.7")));
  }
  // The damaged bytes as they were, for the user alone; the second save of the first run and
  // the second run left them alone.
  std::ifstream in(aside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
  EXPECT_EQ(std::filesystem::status(aside).permissions(), std::filesystem::perms(0600));
}

}  // namespace
}  // namespace tintwell::platform
