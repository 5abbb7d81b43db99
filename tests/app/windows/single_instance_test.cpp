/*
 * Checks that a folder has one running instance at a time: the first to acquire it keeps it, a
 * later one asks the first to come forward, and a folder that cannot hold the lock reports
 * failure. Most tests keep both sides in one process and wait for the first one's callback; the
 * last starts the real application twice.
 */
#include "app/windows/single_instance.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app_windows_fixtures.hpp"
#include "support/child_process.hpp"
#include "views/views_test_app.hpp"

namespace tintwell::app {
namespace {

TEST(SingleInstance, ASecondStartOnTheSameFolderAsksTheFirstToComeForward) {
  model::test_support::TemporaryFolder folder;
  int raised = 0;
  SingleInstance first(folder.path());
  ASSERT_EQ(first.acquire([&] { ++raised; }), SingleInstance::Outcome::first);

  SingleInstance second(folder.path());
  EXPECT_EQ(second.acquire([] { ADD_FAILURE() << "the second instance was raised"; }),
            SingleInstance::Outcome::askedRunning);
  // The request travels through a socket, so the callback may not have run when the second acquire
  // returns; the test has to wait for it.
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));

  // Another folder is another instance.
  model::test_support::TemporaryFolder other;
  SingleInstance elsewhere(other.path());
  EXPECT_EQ(elsewhere.acquire({}), SingleInstance::Outcome::first);
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheFirstHasEnded) {
  model::test_support::TemporaryFolder folder;
  {
    // Leaving this scope destroys the holder, which frees the lock while the folder itself stays.
    SingleInstance first(folder.path());
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::first);
  }
  // Its socket is still in the folder; the next first instance replaces it.
  int raised = 0;
  SingleInstance next(folder.path());
  ASSERT_EQ(next.acquire([&] { ++raised; }), SingleInstance::Outcome::first);
  SingleInstance later(folder.path());
  EXPECT_EQ(later.acquire({}), SingleInstance::Outcome::askedRunning);
  // Being raised shows that later reached the socket of next and not the leftover one.
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, AFolderTooDeepForASocketPathStillWorks) {
  model::test_support::TemporaryFolder folder;
  // On Linux a socket address holds a path of about 108 bytes, so this 120-character folder name
  // alone is too long for a socket inside it.
  const std::filesystem::path deep = folder.path() / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  int raised = 0;
  SingleInstance first(deep);
  ASSERT_EQ(first.acquire([&] { ++raised; }), SingleInstance::Outcome::first);
  // The server name must therefore lie outside the folder, yet both instances have to derive the
  // same one.
  EXPECT_FALSE(first.serverName().startsWith(QString::fromStdString(deep.string())));
  SingleInstance second(deep);
  EXPECT_EQ(second.acquire({}), SingleInstance::Outcome::askedRunning);
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, AFolderThatCannotHoldTheLockFails) {
  model::test_support::TemporaryFolder folder;
  // Neither subfolder is created, and acquire does not create them.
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
  // The test must stop here on failure: kill() with pid 0 signals the whole process group, and
  // with -1 nearly every process of the user.
  ASSERT_GT(first, 0);
  // The first one listens once it holds the folder.
  bool listening = false;
  // Polls for at most about 30 seconds, 3000 times 10 ms.
  for (int i = 0; i < 3000 && !listening; ++i) {
    listening = std::filesystem::exists(socket);
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Not an ASSERT, so that a failure still reaches the lines that stop the child.
  EXPECT_TRUE(listening);

  const int second = test_support::runChild({TINTWELL_APP, "--data-dir", data});
  // Handing over to the running instance counts as success, hence exit code 0.
  EXPECT_EQ(second, 0);
  // The first is still there to be stopped.
  EXPECT_EQ(::kill(first, 0), 0);
  ::kill(first, SIGTERM);
  test_support::waitForChild(first);
}

}  // namespace
}  // namespace tintwell::app
