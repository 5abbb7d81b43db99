#pragma once

#include <functional>
#include <string>

namespace tintwell::model {

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

// The desktop's notification facility. Answers arrive through the callbacks, on the main
// thread; posting is fire and forget.
class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;

  virtual void queryAuthorization(std::function<void(NotificationAuthorization)> done) = 0;
  // May show the desktop's own prompt; answers whether notifications are allowed now.
  virtual void requestAuthorization(std::function<void(bool granted)> done) = 0;
  virtual void post(const std::string& identifier, const std::string& title,
                    const std::string& body) = 0;
};

}  // namespace tintwell::model
