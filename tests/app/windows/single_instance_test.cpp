/*
 * Checks that the first start on a data folder takes a lock and listens on a local socket, and
 * that later starts on that folder find the lock held and ask the first to come forward. Most
 * tests play both sides in one process, so a raise is awaited with test::processUntil instead of
 * being expected as soon as acquire() returns. The first instance has to stay alive while others
 * ask, because its end frees the lock. The last two tests start the real application as a child
 * process and stop it with SIGTERM.
 */
#include "app/windows/single_instance.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_windows_fixtures.hpp"
#include "support/child_process.hpp"
#include "views/views_test_app.hpp"

namespace tintwell::app {
namespace {

// Sets or clears a variable for one test, and puts back what was there.
class ScopedVariable {
 public:
  // The name is kept as a pointer, so it must outlive this object; the string literals used here
  // do. The old value is copied before the change, because the pointer from getenv may not survive
  // a later setenv.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    // An unset variable and an empty one are different states, so a variable that was missing
    // before is removed again and not set to "".
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, at the end of its own life.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST(SingleInstance, ASecondStartOnTheSameFolderAsksTheFirstToComeForward) {
  model::test_support::TemporaryFolder folder;
  int raised = 0;
  SingleInstance first(folder.path());
  ASSERT_EQ(first.acquire([&] { ++raised; }), SingleInstance::Outcome::first);

  SingleInstance second(folder.path());
  // The outcome tells the caller what to do next: the one that gets askedRunning has handed over
  // its request, and its own callback must not run.
  EXPECT_EQ(second.acquire([] { ADD_FAILURE() << "the second instance was raised"; }),
            SingleInstance::Outcome::askedRunning);
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));

  // Another folder is another instance.
  model::test_support::TemporaryFolder other;
  SingleInstance elsewhere(other.path());
  EXPECT_EQ(elsewhere.acquire({}), SingleInstance::Outcome::first);
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheFirstHasEnded) {
  model::test_support::TemporaryFolder folder;
  {
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::first);
  }
  // Its socket is still in the folder; the next first instance replaces it.
  int raised = 0;
  SingleInstance next(folder.path());
  ASSERT_EQ(next.acquire([&] { ++raised; }), SingleInstance::Outcome::first);
  SingleInstance later(folder.path());
  EXPECT_EQ(later.acquire({}), SingleInstance::Outcome::askedRunning);
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, AFolderTooDeepForASocketPathListensInTheSessionsRuntimeFolder) {
  model::test_support::TemporaryFolder folder;
  const std::filesystem::path runtime = folder.path() / "run";
  std::filesystem::create_directory(runtime);
  ScopedVariable inRuntime("XDG_RUNTIME_DIR", runtime.c_str());
  // One folder name of 120 characters is legal in a file system, yet longer than the roughly 108
  // bytes a Unix socket address can hold on Linux. The lock still fits in the deep folder, but a
  // socket path there does not.
  const std::filesystem::path deep = folder.path() / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  int raised = 0;
  SingleInstance first(deep);
  ASSERT_EQ(first.acquire([&] { ++raised; }), SingleInstance::Outcome::first);
  // The slash at the end makes this a test for a place inside the folder; without it a sibling
  // such as "run2" would match too.
  EXPECT_TRUE(first.serverName().startsWith(QString::fromStdString(runtime.string() + "/")))
      << first.serverName().toStdString();
  SingleInstance second(deep);
  EXPECT_EQ(second.acquire({}), SingleInstance::Outcome::askedRunning);
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, ATemporaryFolderOfAnotherUserIsNeverTheSocketsPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  model::test_support::TemporaryFolder folder;
  // With a session runtime folder set, the socket could go there and the temporary folder would
  // not be tried at all.
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedVariable temporary("TMPDIR", folder.path().c_str());
  // Someone else made our per-user folder first.
  const std::filesystem::path taken = folder.path() / ("tintwell-" + std::to_string(::geteuid()));
  std::filesystem::create_directory(taken);
  // The id stands for some other user; what counts is that it differs from the effective user,
  // which is root here.
  ASSERT_EQ(::chown(taken.c_str(), 54321, 54321), 0);
  const std::filesystem::path deep = folder.path() / std::string(120, 'd');
  std::filesystem::create_directories(deep);

  SingleInstance first(deep);
  ASSERT_EQ(first.acquire([] { ADD_FAILURE() << "raised through a foreign folder"; }),
            SingleInstance::Outcome::first);
  // The first instance still holds the lock and runs, but without a socket. A later start
  // therefore sees that the folder is in use and has no one to ask, which is the separate outcome
  // runningUnreachable.
  EXPECT_TRUE(first.serverName().isEmpty());
  EXPECT_FALSE(first.isListening());
  SingleInstance second(deep);
  EXPECT_EQ(second.acquire({}), SingleInstance::Outcome::runningUnreachable);
  // Nothing was created in the foreign folder, neither by the instance that runs nor by the one
  // that was turned away.
  EXPECT_TRUE(std::filesystem::is_empty(taken));
}

TEST(SingleInstance, AClientThatSendsNothingIsDropped) {
  model::test_support::TemporaryFolder folder;
  SingleInstance::Options options;
  // Short enough for the drop to happen within the wait below.
  options.clientTimeout = std::chrono::milliseconds(100);
  int raised = 0;
  SingleInstance first(folder.path(), options);
  ASSERT_EQ(first.acquire([&] { ++raised; }), SingleInstance::Outcome::first);

  QLocalSocket silent;
  silent.connectToServer(first.serverName());
  // The system completes a local connection once the server is listening, before the server
  // accepts it. The client can therefore wait here although the first instance lives in the same
  // thread.
  ASSERT_TRUE(silent.waitForConnected(5000));
  ASSERT_TRUE(test::processUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_TRUE(test::processUntil([&] { return first.clientsServed() == 0; }));
  EXPECT_EQ(raised, 0);

  // A real request after the dropped client shows that the place was given back and the server
  // still answers.
  SingleInstance second(folder.path());
  EXPECT_EQ(second.acquire({}), SingleInstance::Outcome::askedRunning);
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, OnlyAFewClientsAreServedAtOnceAndTheOthersWaitTheirTurn) {
  model::test_support::TemporaryFolder folder;
  SingleInstance::Options options;
  options.maxClients = 2;
  // With an hour's timeout no silent client is dropped during the test, so a place can come free
  // only through the abort below.
  options.clientTimeout = std::chrono::hours(1);
  std::vector<std::string> order;
  SingleInstance first(folder.path(), options);
  ASSERT_EQ(first.acquire([&] { order.push_back("raised"); }), SingleInstance::Outcome::first);

  QLocalSocket silent[2];
  for (QLocalSocket& client : silent) {
    client.connectToServer(first.serverName());
    ASSERT_TRUE(client.waitForConnected(5000));
  }
  ASSERT_TRUE(test::processUntil([&] { return first.clientsServed() == 2; }));
  // A third asks, but waits while both places are taken.
  QLocalSocket asking;
  asking.connectToServer(first.serverName());
  ASSERT_TRUE(asking.waitForConnected(5000));
  asking.write("raise\n");
  ASSERT_TRUE(asking.waitForBytesWritten(5000));
  // Gives the server time to take the third client if it were going to. The count must still be 2
  // afterwards, with the request already written and waiting.
  test::settle();
  EXPECT_EQ(first.clientsServed(), 2);

  silent[0].abort();
  // Noted before events are processed again, so a raise that came while both places were taken
  // would stand before it in the list.
  order.push_back("a place came free");
  ASSERT_TRUE(test::processUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"a place came free", "raised"}));
}

TEST(SingleInstance, TheSocketIsMadeAgainAfterAcceptingFailed) {
  model::test_support::TemporaryFolder folder;
  SingleInstance::Options options;
  // A short interval lets the instance notice the closed socket and listen again within the test's
  // wait.
  options.listenCheck = std::chrono::milliseconds(20);
  int raised = 0;
  SingleInstance first(folder.path(), options);
  ASSERT_EQ(first.acquire([&] { ++raised; }), SingleInstance::Outcome::first);
  ASSERT_TRUE(first.isListening());

  // At the descriptor limit, accepting fails and the server closes its socket.
  QLocalSocket client;
  // The client connects before the limit is lowered, since its own socket needs a descriptor. Its
  // connection then waits to be accepted, and that is the call that must fail.
  client.connectToServer(first.serverName());
  ASSERT_TRUE(client.waitForConnected(5000));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free descriptor number, so all lower ones are in use. If it returns 23,
  // a limit of 23 allows the numbers 0 to 22, which are taken, and no new descriptor can be
  // opened.
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const bool closed = test::processUntil([&] { return !first.isListening(); });
  // The limit is put back before the result is asserted; a failed assertion would otherwise leave
  // the whole test process unable to open files.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(closed);

  ASSERT_TRUE(test::processUntil([&] { return first.isListening(); }));
  SingleInstance second(folder.path());
  EXPECT_EQ(second.acquire({}), SingleInstance::Outcome::askedRunning);
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, AFolderThatCannotHoldTheLockFails) {
  model::test_support::TemporaryFolder folder;
  // The parent folders don't exist either, and acquire() reports this as failed instead of
  // claiming to be first.
  SingleInstance missing(folder.path() / "not" / "there");
  EXPECT_EQ(missing.acquire({}), SingleInstance::Outcome::failed);
}

TEST(SingleInstance, ASecondApplicationOnTheSameDataFolderEndsAndLeavesTheFirstRunning) {
  model::test_support::TemporaryFolder folder;
  const std::string data = (folder.path() / "data").string();
  const std::filesystem::path socket =
      folder.path() / "data" / ".local" / "share" / "Tintwell" / "instance.socket";
  const pid_t first = test_support::spawnChild({TINTWELL_APP, "--data-dir", data},
                                               (folder.path() / "first.out").string(),
                                               (folder.path() / "first.err").string());
  ASSERT_GT(first, 0);
  // The first one listens once it holds the folder.
  bool listening = false;
  // At most 3000 rounds of 10 ms, about 30 seconds, for a slow start. The second application must
  // not start earlier, or it might win the lock itself.
  for (int i = 0; i < 3000 && !listening; ++i) {
    listening = std::filesystem::exists(socket);
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A plain expectation, so that a failure still reaches the lines below that stop and collect the
  // child.
  EXPECT_TRUE(listening);

  const int second = test_support::runChild({TINTWELL_APP, "--data-dir", data});
  EXPECT_EQ(second, 0);
  // The first is still there to be stopped.
  EXPECT_EQ(::kill(first, 0), 0);
  ::kill(first, SIGTERM);
  test_support::waitForChild(first);
}

TEST(SingleInstance, TheApplicationStopsWithAMessageWhenTheLockCannotBeTaken) {
  model::test_support::TemporaryFolder folder;
  const std::filesystem::path data = folder.path() / "data";
  const std::filesystem::path history = data / ".local" / "share" / "Tintwell";
  std::filesystem::create_directories(history);
  // The link points to a file that does not exist, which makes the lock's path unusable while its
  // folder stays writable. The folder has to be made first, because the application has not run
  // yet.
  std::filesystem::create_symlink(folder.path() / "elsewhere", history / "instance.lock");
  const std::filesystem::path err = folder.path() / "app.err";
  const pid_t app = test_support::spawnChild({TINTWELL_APP, "--data-dir", data.string()},
                                             (folder.path() / "app.out").string(), err.string());
  ASSERT_GT(app, 0);
  // The message goes to the terminal and into a window that waits for the user.
  const std::string expected = (history / "instance.lock").string() + " cannot be used";
  bool said = false;
  for (int i = 0; i < 3000 && !said; ++i) {
    // The file is opened and read afresh each round, as the child may still be writing to it.
    std::ifstream in(err);
    said = std::string(std::istreambuf_iterator<char>(in), {}).find(expected) != std::string::npos;
    if (!said) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(said);
  ::kill(app, SIGTERM);
  test_support::waitForChild(app);
  // Without the lock the application must not touch the data, so neither its database nor a socket
  // may have appeared.
  EXPECT_FALSE(std::filesystem::exists(history / "tintwell.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(history / "instance.socket"));
}

}  // namespace
}  // namespace tintwell::app
