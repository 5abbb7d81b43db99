#pragma once

// One QApplication for a whole test program, in the dark look the application uses, created
// before the first test and kept until the program ends (widgets may outlive a test's scope
// through deferred deletes).

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "views/kit/dark_look.hpp"

namespace tintwell::views::test {

class ViewsTestApp : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "views_test";
    static char* argv[] = {name, nullptr};
    // CTest sets the platform; run by hand, the test still needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc, argv);
    applyDarkLook(*app_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const viewsTestApp =
    ::testing::AddGlobalTestEnvironment(new ViewsTestApp);

}  // namespace tintwell::views::test
