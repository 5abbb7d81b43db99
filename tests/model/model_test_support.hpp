#pragma once

// The storage doubles, and a notification backend that records.

#include <functional>
#include <string>
#include <vector>

#include "model/notification_backend.hpp"
#include "store/store_test_support.hpp"

namespace tintwell::model::test_support {

using store::test_support::fileBytes;
using store::test_support::MemoryUserDefaults;
using store::test_support::permissionBits;
using store::test_support::RawDatabase;
using store::test_support::ScriptedSecretStore;
using store::test_support::TemporaryFolder;
using store::test_support::writeFile;

class RecordingNotificationBackend : public NotificationBackend {
 public:
  struct Post {
    std::string identifier;
    std::string title;
    std::string body;
  };

  NotificationAuthorization status = NotificationAuthorization::notDetermined;
  bool grants = false;
  std::vector<Post> posts;

  void queryAuthorization(std::function<void(NotificationAuthorization)> done) override {
    done(status);
  }
  void requestAuthorization(std::function<void(bool granted)> done) override { done(grants); }
  void post(const std::string& identifier, const std::string& title,
            const std::string& body) override {
    posts.push_back({identifier, title, body});
  }
};

}  // namespace tintwell::model::test_support
