#include "app/windows/single_instance.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>

#include "app_windows_fixtures.hpp"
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

TEST(SingleInstance, AFolderTooDeepForASocketPathStillWorks) {
  model::test_support::TemporaryFolder folder;
  const std::filesystem::path deep = folder.path() / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  int raised = 0;
  SingleInstance first(deep);
  ASSERT_EQ(first.acquire([&] { ++raised; }), SingleInstance::Outcome::first);
  EXPECT_FALSE(first.serverName().startsWith(QString::fromStdString(deep.string())));
  SingleInstance second(deep);
  EXPECT_EQ(second.acquire({}), SingleInstance::Outcome::askedRunning);
  ASSERT_TRUE(test::processUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, AFolderThatCannotHoldTheLockFails) {
  model::test_support::TemporaryFolder folder;
  SingleInstance missing(folder.path() / "not" / "there");
  EXPECT_EQ(missing.acquire({}), SingleInstance::Outcome::failed);
}

}  // namespace
}  // namespace tintwell::app
