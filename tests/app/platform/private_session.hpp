#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tintwell::test {

// A desktop session of a test's own: temporary HOME and XDG folders and, as asked, a private
// session bus and the daemons on it. The test itself runs again in a child process inside the
// session, because Qt, libdbus and GLib each settle on one session bus per process (and GLib
// ends the process when that bus goes away), so the session must outlive the process that
// uses it, and no process may use two.
enum class Keyring {
  none,
  // gnome-keyring running, its login keyring unlocked.
  unlocked,
  // Nothing running, but the bus starts gnome-keyring on the first call (with no keyring
  // made yet).
  activatable,
  // gnome-keyring running and then stopped (SIGSTOP): it never answers.
  frozen,
};

struct SessionSetup {
  bool bus = true;
  Keyring keyring = Keyring::none;
  // dunst's configuration; when given, an X server (Xvfb) and dunst run in the session.
  std::optional<std::string> dunstConfig;
  // Without it the configuration folder is known only through HOME (~/.config).
  bool xdgConfigHome = true;
};

// A session bus on which nothing runs and nothing can be started.
inline SessionSetup busOnly() {
  return {};
}
inline SessionSetup withKeyring(Keyring keyring) {
  SessionSetup setup;
  setup.keyring = keyring;
  return setup;
}
inline SessionSetup withNotificationServer(std::string dunstConfig) {
  SessionSetup setup;
  setup.dunstConfig = std::move(dunstConfig);
  return setup;
}
// Folders only: no bus at all.
inline SessionSetup withoutBus(bool xdgConfigHome = true) {
  SessionSetup setup;
  setup.bus = false;
  setup.xdgConfigHome = xdgConfigHome;
  return setup;
}

// True in the child process that runs the current test inside its session.
bool insidePrivateSession();
// What the parent asked the child to do ("" when it asked for nothing in particular).
std::string sessionPhase();

class PrivateSession {
 public:
  // Starts everything; a part that does not come up fails the test (see ready()).
  explicit PrivateSession(SessionSetup setup);
  ~PrivateSession();
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

  bool ready() const { return ready_; }
  // Runs the current test again in a child process inside this session; its failures fail
  // the current test. Children of one session share its folders and daemons, so two phases
  // stand for two runs of the application.
  bool runCurrentTest(std::string_view phase = {});

 private:
  struct Daemon {
    std::string name;
    pid_t pid = -1;
  };

  bool start();
  bool startBus();
  bool startKeyring(bool frozen);
  bool startNotificationServer();
  pid_t spawnDaemon(const std::string& name, const std::vector<std::string>& argv, int inputFd = -1,
                    int reportFd = -1);
  std::optional<std::string> busCall(const std::vector<std::string>& arguments) const;
  bool waitForBus(const std::string& what, const std::vector<std::string>& call,
                  std::string_view expected);
  std::string daemonLogs() const;

  SessionSetup setup_;
  std::filesystem::path root_;
  std::vector<std::string> environment_;
  std::string busAddress_;
  std::vector<Daemon> daemons_;  // stopped in reverse order
  bool ready_ = false;
};

}  // namespace tintwell::test

// Put first in a test body: in the test's own process it starts a session, runs the test in it
// and returns; in the child the body goes on. The argument is a SessionSetup.
#define TINTWELL_RUN_IN_PRIVATE_SESSION(...)                \
  if (!::tintwell::test::insidePrivateSession()) {          \
    ::tintwell::test::PrivateSession session_{__VA_ARGS__}; \
    session_.runCurrentTest();                              \
    return;                                                 \
  }
