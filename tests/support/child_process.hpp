#pragma once

// Starting another program from a test or a benchmark: its output goes to files, it may be
// given a descriptor as standard input and an environment of its own. And running a piece of
// the test itself as another user.

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tintwell::test_support {

struct ChildOptions {
  std::string stdoutPath = "/dev/null";
  std::string stderrPath = "/dev/null";
  int stdinDescriptor = -1;
  // The whole environment as NAME=VALUE; absent inherits this process's.
  std::optional<std::vector<std::string>> environment;
  // Look the program up on PATH, as a shell would (for gzip, grep); else argv[0] is a path.
  bool searchPath = false;
};

// The child's process id, or -1 when it could not be started.
inline pid_t spawnChild(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.stdinDescriptor >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.stdinDescriptor, 0);
  posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argCopy = argv;
  std::vector<char*> args;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> envCopy = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> env;
  for (auto& e : envCopy) env.push_back(e.data());
  env.push_back(nullptr);
  char** const childEnvironment = options.environment ? env.data() : environ;
  pid_t pid = -1;
  const int started =
      options.searchPath
          ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), childEnvironment)
          : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), childEnvironment);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

// The common case: output into the two files, and `stdinDescriptor` as standard input when
// it is not -1.
inline pid_t spawnChild(const std::vector<std::string>& argv, const std::string& stdoutPath,
                        const std::string& stderrPath, int stdinDescriptor = -1) {
  ChildOptions options;
  options.stdoutPath = stdoutPath;
  options.stderrPath = stderrPath;
  options.stdinDescriptor = stdinDescriptor;
  return spawnChild(argv, options);
}

// The child's exit code once it ends, or -1 when it was killed by a signal or is no child.
inline int waitForChild(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends the signal, then waits as waitForChild does.
inline int stopChild(pid_t pid, int signal) {
  if (pid < 0) return -1;
  ::kill(pid, signal);
  return waitForChild(pid);
}

// Starts the program and waits for it: its exit code, or -1.
inline int runChild(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
  return waitForChild(spawnChild(argv, options));
}

// The user and group that own nothing on a Debian system.
inline constexpr uid_t nobodyUser = 65534;
inline constexpr gid_t nobodyGroup = 65534;

// Runs `body` in a forked child that has dropped to the user and group (which only root may
// do), and hands back the text it returned; nothing when the child could not drop, threw or
// did not end normally. The child reports through a pipe and never returns into the test:
// what it should check, the caller checks on the text.
inline std::optional<std::string> runAsUser(uid_t user, gid_t group,
                                            const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(ends[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0 ||
        ::geteuid() != user) {
      ::_exit(2);
    }
    std::string text;
    try {
      text = body();
    } catch (...) {
      ::_exit(3);
    }
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(ends[1], text.data() + written, text.size() - written);
      if (n <= 0) ::_exit(4);
      written += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(ends[0]);
  if (waitForChild(pid) != 0) return std::nullopt;
  return text;
}

}  // namespace tintwell::test_support
