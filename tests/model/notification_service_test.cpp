/*
 * Checks that NotificationService posts according to the permission it last learned, not the
 * backend's current one. Each test sets the recording backend's answer, lets the service learn it
 * through a refresh, a request or a direct set, then counts the posts that reached the backend.
 * The backend is declared before the service that is built on it, so it outlives it.
 */
#include "model/notification_service.hpp"

#include <gtest/gtest.h>

#include "model_doubles.hpp"

namespace tintwell::model {
namespace {

using test_support::RecordingNotificationBackend;

TEST(NotificationServiceTest, NothingIsPostedBeforeTheFirstQuery) {
  RecordingNotificationBackend backend;
  backend.status = NotificationAuthorization::authorized;
  NotificationService service(backend);
  // The backend would already say yes here, so a false shows that construction alone does not take
  // over its status.
  EXPECT_FALSE(service.isAuthorized());
  service.post("Waste tank replaced", "Full → removed → installed");
  EXPECT_TRUE(backend.posts.empty());
}

TEST(NotificationServiceTest, OnlyAuthorizedAndProvisionalAllowPosts) {
  const struct {
    NotificationAuthorization status;
    bool allowed;
  } cases[] = {
      {NotificationAuthorization::notDetermined, false},
      {NotificationAuthorization::denied, false},
      {NotificationAuthorization::authorized, true},
      {NotificationAuthorization::provisional, true},
      {NotificationAuthorization::ephemeral, false},
  };
  for (const auto& c : cases) {
    // A fresh pair for each case keeps the post count at 0 or 1 and carries no permission over.
    RecordingNotificationBackend backend;
    backend.status = c.status;
    NotificationService service(backend);
    bool answered = false;
    service.refreshAuthorization([&] { answered = true; });
    // Read straight after the call, so the callback must have run before refreshAuthorization
    // returned.
    EXPECT_TRUE(answered);
    EXPECT_EQ(service.isAuthorized(), c.allowed) << static_cast<int>(c.status);
    service.post("Alarm", "Ink low");
    EXPECT_EQ(backend.posts.size(), c.allowed ? 1U : 0U) << static_cast<int>(c.status);
  }
}

TEST(NotificationServiceTest, AnEmptyBodyBecomesTheProductNameAndEveryPostHasItsOwnId) {
  RecordingNotificationBackend backend;
  backend.status = NotificationAuthorization::provisional;
  NotificationService service(backend);
  service.refreshAuthorization();
  service.post("Cyan replaced", "");
  service.post("Cyan replaced", "");
  ASSERT_EQ(backend.posts.size(), 2U);
  EXPECT_EQ(backend.posts[0].body, "xTool O1 Omni");
  EXPECT_EQ(backend.posts[0].title, "Cyan replaced");
  EXPECT_NE(backend.posts[0].identifier, backend.posts[1].identifier);
  EXPECT_TRUE(UUID::fromString(backend.posts[0].identifier).has_value());
  // Parsing and writing the identifier again must give the same text, so a UUID in another
  // spelling, such as different letter case, fails.
  EXPECT_EQ(backend.posts[0].identifier,
            UUID::fromString(backend.posts[0].identifier)->uuidString());
}

TEST(NotificationServiceTest, APermissionRequestOverwritesTheAuthorisation) {
  RecordingNotificationBackend backend;
  backend.status = NotificationAuthorization::authorized;
  NotificationService service(backend);
  service.refreshAuthorization();
  backend.grants = false;
  // Starts as true so that only the callback can make it false.
  bool granted = true;
  service.requestAuthorization([&](bool answer) { granted = answer; });
  EXPECT_FALSE(granted);
  EXPECT_FALSE(service.isAuthorized());
  service.post("t", "b");
  EXPECT_TRUE(backend.posts.empty());
  service.setAuthorized(true);
  service.post("t", "b");
  // One, not two: the post refused earlier is dropped, not kept for later.
  EXPECT_EQ(backend.posts.size(), 1U);
}

}  // namespace
}  // namespace tintwell::model
