#pragma once

#include <functional>
#include <string>

#include "base/uuid.hpp"
#include "model/notification_backend.hpp"

namespace tintwell::model {

// Posts the application's desktop notifications, and only while the user allows them. Lives
// on the main thread; the backend answers there too.
class NotificationService {
 public:
  // The text shown when a notification has no body of its own.
  static constexpr const char* defaultBody = "xTool O1 Omni";

  explicit NotificationService(NotificationBackend& backend, UUIDSource identifiers = UUID::random);

  bool isAuthorized() const { return authorized_; }
  // The outcome of a permission request made elsewhere.
  void setAuthorized(bool authorized) { authorized_ = authorized; }

  // Asks the desktop whether notifications are allowed: they are when it says authorized or
  // provisional. `done` runs once the answer is in.
  void refreshAuthorization(std::function<void()> done = {});
  // Asks the desktop for permission (it may show its own prompt) and keeps the answer.
  void requestAuthorization(std::function<void(bool granted)> done = {});

  // Silent while not authorised. Every post is a notification of its own, under a fresh
  // identifier, shown at once; whether it arrives is not followed up.
  void post(const std::string& title, const std::string& body);

 private:
  NotificationBackend& backend_;
  UUIDSource identifiers_;
  bool authorized_ = false;
};

}  // namespace tintwell::model
