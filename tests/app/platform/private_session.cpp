/*
 * Runs a test again as a child process inside a throwaway session with its own folders and, on
 * request, its own bus, keyring and notification server. The PrivateSession constructor builds up
 * a list of environment variables, and each daemon gets the list as it stands when it is started,
 * so the bus comes before its users and the display before dunst. runCurrentTest() then starts
 * this same executable, filtered to the current test, with two variables that
 * insidePrivateSession() and sessionPhase() read in the child. The parent judges by the exit
 * status alone. The destructor stops the daemons and deletes the folders.
 */
#include "private_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

// The leak check at exit stops every thread of the process through ptrace; with these
// processes' D-Bus and keyring threads and their children it has been seen to hang for good
// on a loaded machine, after the test had passed. Address and undefined-behaviour checks stay.
extern "C" const char* __lsan_default_options() {
  // The sanitizer's runtime finds this function by its name, hence the C linkage.
  return "detect_leaks=0";
}

namespace tintwell::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous: a parallel sanitized build on a busy machine starts daemons slowly.
constexpr auto startLimit = 90s;
// Covers one whole run of the test in the child, including its own waits.
constexpr auto childLimit = 300s;
// Used both for a daemon to act on SIGTERM and for dbus-send to exit after its output has ended.
constexpr auto stopLimit = 15s;
// Both names begin with TINTWELL_SESSION_, which dropped() filters out of the inherited
// environment. A child therefore sees only the values runCurrentTest() adds; a new variable of
// this kind should keep the prefix.
constexpr const char* testVariable = "TINTWELL_SESSION_TEST";
constexpr const char* phaseVariable = "TINTWELL_SESSION_PHASE";

// Gives "Suite.Name", the form --gtest_filter takes, or an empty text when no test is running.
std::string currentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return {};
  return std::string(info->test_suite_name()) + "." + info->name();
}

// Needed because execve does not search PATH. An empty result means the program was not found;
// starting it then ends the child with exit code 127.
std::string findProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry in PATH stands for the current folder, which is left out here.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + std::string(name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe makePipe() {
  std::array<int, 2> fds{-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the started programs. A write end left
  // open in some daemon would keep the reader from ever seeing the end.
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return {};
  return {fds[0], fds[1]};
}

// Resets the variable, so closing twice does nothing the second time.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts `argv` (its first element an absolute path) with exactly `environment`. Standard
// input is `input` or /dev/null; output and errors go to `output` (-1: this process's own);
// `report`, when given, becomes the child's descriptor 3. The child dies with this process.
pid_t spawnProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, int input, int output, int report) {
  // Both arrays are built before the fork: if other threads exist, the child may not allocate
  // memory between fork and exec. They point into the caller's strings, which stay alive until
  // then.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  // The parent returns here with the child's id, or with -1 when the fork failed; everything below
  // runs in the child.
  if (pid != 0) return pid;

  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the death signal was set up, and then the signal would never
  // come. A changed parent id shows that.
  if (::getppid() != parent) ::_exit(127);
  // Out of the way of the targets first, so that no source is overwritten before it is used.
  const auto lift = [](int fd) { return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 100); };
  const int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The copies get numbers from 100 up. If the log had descriptor 0, for example, putting the
  // input there first would destroy it. The copies close on exec, while the targets 0 to 3 stay
  // open.
  const int in = lift(input >= 0 ? input : nullInput);
  const int out = lift(output);
  const int rep = lift(report);
  ::dup2(in, 0);
  // Without an output the child keeps this process's own, which is how the rerun test's messages
  // reach the terminal.
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  if (rep >= 0) ::dup2(rep, 3);
  ::execve(args[0], args.data(), env.data());
  ::_exit(127);
}

// Three outcomes: the raw wait status, -1 when waitpid fails, or nothing when the process still
// runs at the limit. In the last case it has not been reaped, and the caller must kill it and wait
// for it.
std::optional<int> waitForExit(pid_t pid, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

void stopProcess(pid_t pid) {
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);  // a frozen one acts on the SIGTERM only once it runs again
  // A process that ignores SIGTERM for the whole limit is killed, and the plain wait after that
  // reaps it.
  if (!waitForExit(pid, stopLimit)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// Reads from `fd` until a line feed or the end; absent when neither came before `deadline`.
std::optional<std::string> readFromPipe(int fd, Clock::time_point deadline, bool lineOnly) {
  std::string text;
  for (;;) {
    // Worked out anew in each round, so the deadline holds for the whole read and not for each
    // piece.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // The other end is closed. Waiting for a line, nothing read counts as absent, but a line begun
    // without its line feed is returned. Reading to the end, an empty text is a valid result.
    if (got <= 0) return lineOnly && text.empty() ? std::nullopt : std::optional(text);
    text.append(buffer.data(), static_cast<std::size_t>(got));
    if (lineOnly) {
      // Whatever came after the line feed is lost, so a pipe can be read for one line only.
      if (const auto end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
    }
  }
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

// Tells which inherited variables stay out of the session, so that nothing in it finds the real
// desktop, bus or home. The test framework's own variables go too, or the child could take over
// the parent's filter or write to its report file.
bool dropped(std::string_view name) {
  for (const std::string_view prefix :
       {"DBUS_", "XDG_", "GTEST_", "GNOME_", "KDE_", "TINTWELL_SESSION_"}) {
    // A name shorter than the prefix is cut to its own length and simply does not match.
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  for (const std::string_view exact :
       {"HOME", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DESKTOP_SESSION", "SSH_AUTH_SOCK",
        "SESSION_MANAGER", "XML_OUTPUT_FILE"}) {
    if (name == exact) return true;
  }
  return false;
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  // The -1 that waitForExit() returns on an error is neither an exit nor a signal and is reported
  // here.
  return "status " + std::to_string(status);
}

}  // namespace

namespace {

// The child's result is all the parent reads. Once the test has reported, the child ends at
// once, without the teardown at exit of the desktop libraries' own threads.
class EndAfterReport : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    // _Exit runs no exit handlers and does not flush the streams, so the messages are written out
    // first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(unit.Passed() ? 0 : 1);
  }
};

}  // namespace

bool insidePrivateSession() {
  const char* name = std::getenv(testVariable);
  // The variable must name the test that is running; being set is not enough.
  const bool inside = name != nullptr && name == currentTestName();
  // A test may ask several times, but the listener is added once per process. The framework owns
  // it from then on.
  static bool listening = false;
  if (inside && !listening) {
    listening = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndAfterReport);
  }
  return inside;
}

std::string sessionPhase() {
  const char* phase = std::getenv(phaseVariable);
  return phase != nullptr ? phase : "";
}

PrivateSession::PrivateSession(SessionSetup setup) : setup_(std::move(setup)) {
  // A failed start has already been recorded as a test failure; runCurrentTest() then only returns
  // false.
  ready_ = start();
}

PrivateSession::~PrivateSession() {
  // Done before the daemons are stopped, because the bus itself has to answer this question.
  if (setup_.keyring == Keyring::activatable && !busAddress_.empty()) {
    // The bus started it, so it is not a child of ours; its id comes from the bus.
    const auto owner = busCall({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                "string:org.freedesktop.secrets"});
    if (owner) {
      const auto at = owner->find("uint32 ");
      // Skips the seven characters of "uint32 ", so "uint32 4242" gives 4242. A reply without a
      // number gives 0.
      const long pid =
          at == std::string::npos ? 0 : std::strtol(owner->c_str() + at + 7, nullptr, 10);
      // Process ids 0 and 1 must not be signalled: 0 would mean the whole process group, and 1 is
      // the init process.
      if (pid > 1 && pid != ::getpid()) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
  }
  // Last started, first stopped: dunst goes before its X server, and the bus goes last.
  for (auto daemon = daemons_.rbegin(); daemon != daemons_.rend(); ++daemon)
    stopProcess(daemon->pid);
  // With an error code, remove_all reports a file it cannot delete here instead of throwing out of
  // the destructor.
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

// Returns false at the first step that fails. What was made until then is already in root_ and
// daemons_, so the destructor still clears it away.
bool PrivateSession::start() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tintwell-session-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so `pattern` holds the real folder afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "Could not make a session folder: " << std::strerror(errno);
    return false;
  }
  root_ = pattern;
  for (const char* folder : {"home", "config", "data", "cache", "state", "runtime", "services"}) {
    std::filesystem::create_directory(root_ / folder);
  }
  ::chmod((root_ / "runtime").c_str(), 0700);

  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Each entry has the form NAME=value, and only the part before the first "=" is compared.
    if (!dropped(text.substr(0, text.find('=')))) environment_.emplace_back(text);
  }
  environment_.push_back("HOME=" + (root_ / "home").string());
  // Otherwise the variable is absent, not empty, since the inherited one was dropped. Programs
  // then fall back to .config in the home folder, which also lies inside the session.
  if (setup_.xdgConfigHome)
    environment_.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
  environment_.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
  environment_.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
  environment_.push_back("XDG_STATE_HOME=" + (root_ / "state").string());
  environment_.push_back("XDG_RUNTIME_DIR=" + (root_ / "runtime").string());
  // Nothing in the session may reach the machine's own system bus either.
  environment_.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (root_ / "no-system-bus").string());

  // The inherited bus address was dropped above, so without this step the session has none.
  if (!setup_.bus) return true;
  if (!startBus()) return false;
  // An activatable keyring is not started here; startBus() only describes it to the bus, which
  // starts it when it is first called.
  if (setup_.keyring == Keyring::unlocked || setup_.keyring == Keyring::frozen) {
    if (!startKeyring(setup_.keyring == Keyring::frozen)) return false;
  }
  if (setup_.dunstConfig && !startNotificationServer()) return false;
  return true;
}

bool PrivateSession::startBus() {
  const std::string keyring = findProgram("gnome-keyring-daemon");
  if (setup_.keyring == Keyring::activatable) {
    writeFile(root_ / "services" / "org.freedesktop.secrets.service",
              "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + keyring +
                  " --start --foreground --components=secrets\n");
  }
  // No standard service folders: nothing on this bus can be started unless listed here.
  const std::string config =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:path=" +
      (root_ / "runtime" / "bus").string() +
      "</listen>\n"
      "  <auth>EXTERNAL</auth>\n" +
      (setup_.keyring == Keyring::activatable
           ? "  <servicedir>" + (root_ / "services").string() + "</servicedir>\n"
           : std::string()) +
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";
  writeFile(root_ / "bus.conf", config);

  // The daemon writes its address to descriptor 3, where spawnProcess() puts this pipe's write
  // end.
  Pipe address = makePipe();
  spawnDaemon("dbus-daemon",
              {findProgram("dbus-daemon"), "--nofork",
               "--config-file=" + (root_ / "bus.conf").string(), "--print-address=3"},
              -1, address.write);
  // This process must give up its copy of the write end. Otherwise a daemon that dies early would
  // not end the pipe, and the read would wait for the full limit.
  closeFd(address.write);
  const auto line = readFromPipe(address.read, Clock::now() + startLimit, true);
  closeFd(address.read);
  if (!line || line->empty()) {
    ADD_FAILURE() << "The session bus did not start." << daemonLogs();
    return false;
  }
  busAddress_ = *line;
  // From here on every daemon started and the test itself find this bus.
  environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
  return true;
}

bool PrivateSession::startKeyring(bool frozen) {
  // The keyring daemon reads the password from its standard input up to the end, so the write end
  // has to be closed before it can go on.
  Pipe password = makePipe();
  const pid_t pid = spawnDaemon(
      "gnome-keyring",
      {findProgram("gnome-keyring-daemon"), "--foreground", "--unlock", "--components=secrets"},
      password.read);
  closeFd(password.read);
  // The login keyring is made with this password, or unlocked by it.
  const std::string secret = "session-password";
  // Sixteen bytes fit into an empty pipe, so one write takes them all without waiting for the
  // reader.
  const bool written =
      ::write(password.write, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
  closeFd(password.write);
  if (!written) {
    ADD_FAILURE() << "Could not hand gnome-keyring its password.";
    return false;
  }
  // Ready once its default collection (the login keyring) is there.
  if (!waitForBus("gnome-keyring",
                  {"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                   "org.freedesktop.Secret.Service.ReadAlias", "string:default"},
                  "/org/freedesktop/secrets/collection/login")) {
    return false;
  }
  // Stopped only after it is ready: it still owns its name on the bus, so calls are delivered to
  // it but stay unanswered.
  if (frozen) ::kill(pid, SIGSTOP);
  return true;
}

bool PrivateSession::startNotificationServer() {
  // The X server picks a free display number itself and reports it on descriptor 3, so sessions
  // running side by side do not collide.
  Pipe display = makePipe();
  spawnDaemon(
      "Xvfb",
      {findProgram("Xvfb"), "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
      -1, display.write);
  closeFd(display.write);
  const auto number = readFromPipe(display.read, Clock::now() + startLimit, true);
  closeFd(display.read);
  if (!number || number->empty()) {
    ADD_FAILURE() << "The X server did not start." << daemonLogs();
    return false;
  }
  // A reported "99" becomes DISPLAY=:99. This must be in the list before dunst is started.
  environment_.push_back("DISPLAY=:" + *number);

  writeFile(root_ / "dunstrc", *setup_.dunstConfig);
  spawnDaemon("dunst", {findProgram("dunst"), "-config", (root_ / "dunstrc").string()});
  // Asks the bus who owns the name instead of calling dunst, so the answer is simply false while
  // it is still starting.
  return waitForBus("dunst",
                    {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.Notifications"},
                    "true");
}

pid_t PrivateSession::spawnDaemon(const std::string& name, const std::vector<std::string>& argv,
                                  int inputFd, int reportFd) {
  int log =
      ::open((root_ / (name + ".log")).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // A positive id says only that the fork worked. A program that cannot be run shows up later,
  // when its report or its name on the bus does not come.
  const pid_t pid = spawnProcess(argv, environment_, inputFd, log, reportFd);
  closeFd(log);
  // Only real ids are kept, because stopProcess() passes them to kill, where 0 or -1 would address
  // many processes.
  if (pid > 0) daemons_.push_back({name, pid});
  return pid;
}

// Sends one method call with dbus-send and returns the printed reply, or nothing when the call
// failed or did not end in time.
std::optional<std::string> PrivateSession::busCall(
    const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {findProgram("dbus-send"), "--bus=" + busAddress_,
                                   "--print-reply=literal"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Pipe output = makePipe();
  // Errors while a daemon comes up are expected; only the reply matters.
  const pid_t pid = spawnProcess(argv, environment_, -1, output.write, -1);
  closeFd(output.write);
  // Read to the end before waiting for the exit: a reply larger than the pipe would otherwise
  // block dbus-send for good.
  auto text = readFromPipe(output.read, Clock::now() + startLimit, false);
  closeFd(output.read);
  const auto status = waitForExit(pid, stopLimit);
  if (!status) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  // dbus-send exits with an error when the call was answered by one, for instance while the
  // service is not there yet.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return text;
}

bool PrivateSession::waitForBus(const std::string& what, const std::vector<std::string>& call,
                                std::string_view expected) {
  const auto deadline = Clock::now() + startLimit;
  while (Clock::now() < deadline) {
    const auto reply = busCall(call);
    // The reply is searched for the text, not compared: "boolean true" satisfies "true".
    if (reply && reply->find(expected) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  ADD_FAILURE() << what << " did not come up on the session bus." << daemonLogs();
  return false;
}

std::string PrivateSession::daemonLogs() const {
  std::string logs;
  for (const auto& daemon : daemons_) {
    std::ifstream file(root_ / (daemon.name + ".log"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Keeps the last 4000 characters, where the reason for a failure usually is: of 5000, the
    // first 1000 give way to "...".
    if (text.size() > 4000) text = "..." + text.substr(text.size() - 4000);
    logs += "\n--- " + daemon.name + " ---\n" + text;
  }
  return logs;
}

// May be called several times on one session. The daemons and folders stay as the earlier run left
// them, so a second phase sees what the first one stored.
bool PrivateSession::runCurrentTest(std::string_view phase) {
  if (!ready_) return false;
  const std::string name = currentTestName();
  // A copy, so that one run's phase does not stay in the list for the next.
  std::vector<std::string> environment = environment_;
  environment.push_back(std::string(testVariable) + "=" + name);
  environment.push_back(std::string(phaseVariable) + "=" + std::string(phase));

  std::array<char, 4096> self{};
  // The link leads to the running executable whatever the working folder is. readlink adds no
  // terminating null, so the length it returns is used below.
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) {
    ADD_FAILURE() << "Could not find this test's own executable.";
    return false;
  }
  const std::vector<std::string> argv = {std::string(self.data(), static_cast<std::size_t>(length)),
                                         "--gtest_filter=" + name, "--gtest_brief=1"};
  const pid_t pid = spawnProcess(argv, environment, -1, -1, -1);
  const auto status = waitForExit(pid, childLimit);
  const std::string where =
      phase.empty() ? std::string() : " (phase \"" + std::string(phase) + "\")";
  if (!status) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ADD_FAILURE() << "The test did not end inside its private session" << where << daemonLogs();
    return false;
  }
  // EndAfterReport exits with 0 only when the child's run passed.
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return true;
  ADD_FAILURE() << "The test failed inside its private session" << where << ": "
                << describeStatus(*status) << daemonLogs();
  return false;
}

}  // namespace tintwell::test
