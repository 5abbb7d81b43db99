#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/notification_backend.hpp"

namespace tintwell::platform {

// The desktop's notifications through the freedesktop notification service on the session
// bus. There is no permission to ask for: notifications are allowed when a notification
// server answers, and asking again only looks again. Each post is a notification of its own.
//
// Lives on the thread that made it, which must run an event loop: answers come back there,
// never blocking, never before the call that asked for them has returned.
class DbusNotificationBackend final : public model::NotificationBackend {
 public:
  explicit DbusNotificationBackend(QDBusConnection bus = QDBusConnection::sessionBus());
  ~DbusNotificationBackend() override;

  void queryAuthorization(std::function<void(model::NotificationAuthorization)> done) override;
  void requestAuthorization(std::function<void(bool granted)> done) override;
  // The server picks the notification's id; `identifier` is not sent.
  void post(const std::string& identifier, const std::string& title,
            const std::string& body) override;

 private:
  struct Post {
    std::string title;
    std::string body;
  };

  // Asks for the server's capabilities; `done` learns whether a server answered.
  void probe(std::function<void(bool answered)> done);
  void send(const Post& post) const;

  QDBusConnection bus_;
  // Parent of the calls in flight: with it gone, no answer reaches a callback.
  std::unique_ptr<QObject> calls_;
  // Whether the server renders markup in bodies; unknown until it has answered once.
  std::optional<bool> bodyMarkup_;
  bool probing_ = false;
  std::vector<Post> waiting_;
};

}  // namespace tintwell::platform
