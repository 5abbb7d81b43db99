/*
 * Guards the desktop's notification backend with a cached permission flag. The flag starts out
 * false, so posts are dropped until an authorization answer or the setter turns it on.
 */
#include "model/notification_service.hpp"

#include <utility>

namespace tintwell::model {

NotificationService::NotificationService(NotificationBackend& backend, UUIDSource identifiers)
    : backend_(backend), identifiers_(std::move(identifiers)) {}

void NotificationService::refreshAuthorization(std::function<void()> done) {
  // The callback holds a plain pointer to this service, which must therefore outlive the backend's
  // answer. The flag is updated before the caller's callback runs, so that callback already sees
  // the new state.
  backend_.queryAuthorization([this, done = std::move(done)](NotificationAuthorization status) {
    authorized_ = status == NotificationAuthorization::authorized ||
                  status == NotificationAuthorization::provisional;
    if (done) done();
  });
}

void NotificationService::requestAuthorization(std::function<void(bool granted)> done) {
  backend_.requestAuthorization([this, done = std::move(done)](bool granted) {
    authorized_ = granted;
    if (done) done(granted);
  });
}

void NotificationService::post(const std::string& title, const std::string& body) {
  if (!authorized_) return;
  backend_.post(identifiers_().uuidString(), title, body.empty() ? std::string(defaultBody) : body);
}

}  // namespace tintwell::model
