/*
 * Posts notifications through the backend and checks what arrived by asking dunst for its history,
 * so the backend is not its own witness. Each test names the session it needs and creates the Qt
 * application before the backend. Answers come by callback: queryNow() and requestNow() spin the
 * event loop until one is in and return it as a value. waitForHistory() does the same for posts,
 * which give no answer here.
 */
#include "app/platform/dbus_notification_backend.hpp"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "private_session.hpp"
#include "qt_support.hpp"

// The backend against dunst, the notification server, on a private session bus with its own X
// server; and against a bus with no server, and no bus at all.

namespace tintwell::platform {
namespace {

using model::NotificationAuthorization;

// Notifications never expire, so they reach the history only when closed; alike ones are not
// merged into one, which dunst does by default.
std::string dunstConfig(const std::string& markup) {
  // `markup` is the setting the tests vary: with "full" the body has to arrive escaped, with "no"
  // unchanged.
  return "[global]\n"
         "    markup = " +
         markup +
         "\n"
         "    stack_duplicates = false\n"
         "    format = \"<b>%s</b>\\n%b\"\n"
         "[urgency_low]\n    timeout = 0\n"
         "[urgency_normal]\n    timeout = 0\n"
         "[urgency_critical]\n    timeout = 0\n";
}

// The id is a double because it is taken from a JSON number as it is.
struct Shown {
  std::string appName;
  std::string summary;
  std::string body;
  double id = 0;
};

// dunst wraps each value in an object of its own: {"summary": {"data": "Job done"}} gives "Job
// done" for the key "summary". A missing key, missing data or a value that is not a string gives
// an empty text.
std::string field(const JSONValue& entry, std::string_view key) {
  const JSONValue* value = entry.member(key);
  const JSONValue* data = value != nullptr ? value->member("data") : nullptr;
  return data != nullptr && data->stringValue() != nullptr ? *data->stringValue() : std::string();
}

// What dunst's own tool lists as shown and closed.
std::vector<Shown> dunstHistory() {
  const std::string text = test::runProgram("dunstctl", {"history"});
  // No output counts as an empty history, so waitForHistory() simply asks again.
  if (text.empty()) return {};
  const JSONValue document = JSONValue::parse(text);
  const JSONValue* data = document.member("data");
  // "data" is a list of lists, and the entries are in its first element.
  if (data == nullptr || data->arrayValue() == nullptr || data->arrayValue()->empty()) return {};
  std::vector<Shown> shown;
  for (const JSONValue& entry : *data->arrayValue()->front().arrayValue()) {
    const JSONValue* id = entry.member("id");
    // An entry without an id gets 0. Two of those would fall together in a set of ids and so fail
    // a count of distinct ones.
    shown.push_back({field(entry, "appname"), field(entry, "summary"), field(entry, "body"),
                     id != nullptr && id->member("data") != nullptr
                         ? id->member("data")->numberValue().value_or(0)
                         : 0});
  }
  return shown;
}

std::vector<Shown> waitForHistory(std::size_t count) {
  // dunstctl reads the history with busctl, which comes with systemd.
  EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("busctl")).isEmpty())
      << "dunstctl history needs busctl (Debian package systemd)";
  std::vector<Shown> shown;
  test::spinUntil([&] {
    // Repeated in each round, since a post may reach the server only after an earlier round closed
    // what was there.
    test::runProgram("dunstctl", {"close-all"});
    shown = dunstHistory();
    return shown.size() >= count;
  });
  // When the wait gives up this is the last list read, possibly too short, so callers check its
  // size before they use it.
  return shown;
}

// The result points into `shown` and holds only while that vector lives unchanged; null means no
// entry has this summary.
const Shown* withSummary(const std::vector<Shown>& shown, const std::string& summary) {
  for (const Shown& one : shown) {
    if (one.summary == summary) return &one;
  }
  return nullptr;
}

// Also checks that the callback does not run inside the call itself: the answer has to come later,
// through the event loop. The result is empty when none came before spinUntil() gave up.
std::optional<NotificationAuthorization> queryNow(DbusNotificationBackend& backend) {
  std::optional<NotificationAuthorization> status;
  backend.queryAuthorization([&](NotificationAuthorization answer) { status = answer; });
  EXPECT_FALSE(status) << "answered before the call returned";
  EXPECT_TRUE(test::spinUntil([&] { return status.has_value(); }));
  return status;
}

std::optional<bool> requestNow(DbusNotificationBackend& backend) {
  std::optional<bool> granted;
  backend.requestAuthorization([&](bool answer) { granted = answer; });
  EXPECT_FALSE(granted) << "answered before the call returned";
  EXPECT_TRUE(test::spinUntil([&] { return granted.has_value(); }));
  return granted;
}

TEST(DbusNotificationBackend, EachPostIsANotificationOfItsOwnWithItsBodyEscaped) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withNotificationServer(dunstConfig("full")));
  test::TestApplication application;
  DbusNotificationBackend backend;

  // Before anything was asked: the backend must first learn that this server renders markup.
  const std::string title = "Ink < 10% & falling";
  backend.post("a1", title, R"(Cyan <b>low</b> & "R&D" > 3 <a href="http://x">link</a>)");

  EXPECT_EQ(queryNow(backend), NotificationAuthorization::authorized);
  EXPECT_EQ(requestNow(backend), true);
  // Same title and text under two identifiers: these have to stay two notifications.
  backend.post("a2", "Job done", "Same text");
  backend.post("a3", "Job done", "Same text");

  const auto shown = waitForHistory(3);
  ASSERT_EQ(shown.size(), 3u);
  // A notification that replaces another takes over its id, so three separate posts must show
  // three different ids.
  std::set<double> ids;
  for (const Shown& one : shown) {
    EXPECT_EQ(one.appName, "Tintwell");
    ids.insert(one.id);
  }
  EXPECT_EQ(ids.size(), 3u) << "a post replaced an earlier one";

  // Looked up by the title as posted, so a summary that came back escaped would not be found.
  const Shown* escaped = withSummary(shown, title);
  ASSERT_NE(escaped, nullptr);
  // Only &, < and > are replaced and the quotes stay: "R&D" becomes "R&amp;D" inside its quotes.
  EXPECT_EQ(escaped->body,
            "Cyan &lt;b&gt;low&lt;/b&gt; &amp; \"R&amp;D\" &gt; 3 &lt;a "
            "href=\"http://x\"&gt;link&lt;/a&gt;");
}

TEST(DbusNotificationBackend, AServerThatShowsPlainTextGetsTheBodyAsItIs) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withNotificationServer(dunstConfig("no")));
  test::TestApplication application;
  DbusNotificationBackend backend;

  backend.post("b1", "Waste tank", "Level > 90% & <rising>");
  const auto shown = waitForHistory(1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front().summary, "Waste tank");
  EXPECT_EQ(shown.front().body, "Level > 90% & <rising>");
}

TEST(DbusNotificationBackend, WithNoServerOnTheBusNotificationsAreNotAllowed) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::busOnly());
  test::TestApplication application;
  DbusNotificationBackend backend;

  const auto status = queryNow(backend);
  // With nobody to ask, the status stays undetermined, while a request is answered with a plain
  // no.
  EXPECT_EQ(status, NotificationAuthorization::notDetermined);
  EXPECT_EQ(requestNow(backend), false);
  backend.post("c1", "Nobody", "listens");  // silently dropped
}

TEST(DbusNotificationBackend, WithNoSessionBusNotificationsAreNotAllowed) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::withoutBus());
  test::TestApplication application;
  DbusNotificationBackend backend;

  EXPECT_EQ(queryNow(backend), NotificationAuthorization::notDetermined);
  EXPECT_EQ(requestNow(backend), false);
  // There is nothing to look at afterwards; the post only has to return without a bus.
  backend.post("d1", "Nobody", "listens");
}

TEST(DbusNotificationBackend, NoAnswerReachesABackendThatIsGone) {
  TINTWELL_RUN_IN_PRIVATE_SESSION(test::busOnly());
  test::TestApplication application;
  bool lateAnswer = false;
  // Held by pointer so that it can be destroyed while its query is still under way. `lateAnswer`
  // outlives it and would record a callback that came after all.
  auto gone = std::make_unique<DbusNotificationBackend>();
  gone->queryAuthorization([&](NotificationAuthorization) { lateAnswer = true; });
  gone.reset();

  // Answers on one connection come in order: once this one is in, the other has come too.
  DbusNotificationBackend backend;
  EXPECT_TRUE(queryNow(backend).has_value());
  EXPECT_FALSE(lateAnswer);
}

}  // namespace
}  // namespace tintwell::platform
