// The session on a printer name whose lookup hangs: neither the connect deadline, a restart nor
// the end of the session waits for it.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "fake_printer/fake_o1_printer.hpp"
#include "scripted_lookups.hpp"
#include "session_test_support.hpp"

namespace tintwell {
namespace {

using namespace session_testing;
using lookup_testing::ScriptedLookups;
using lookup_testing::waitForNoLookupRunning;

class SessionLookupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    lookups.releaseAll();
    h.session.reset();
    EXPECT_TRUE(waitForNoLookupRunning());
  }

  // A session on the fake's port under a name whose lookup hangs, started and looking it up.
  void startNamed(LinkTiming timing = testTiming()) {
    O1SessionOptions options;
    options.timing = timing;
    options.lookUp = lookups.step();
    h.makeSession("printer.test:" + std::to_string(h.printer.port()), "PT", "", options);
    h.session->start();
    ASSERT_TRUE(lookups.waitForAsked(1));
  }

  ScriptedLookups lookups{{"printer.test"}};
  SessionHarness h;
};

TEST_F(SessionLookupTest, DeadlinePassesWhileTheLookupHangs) {
  LinkTiming timing = testTiming();
  timing.connectDeadline = 300ms;
  startNamed(timing);
  h.expect(snapshotWith(LinkPhase::notResponding, "The printer did not answer on port " +
                                                      std::to_string(h.printer.port()) + "."),
           "timed out");
  EXPECT_EQ(lookups.returned(), 0u);
}

TEST_F(SessionLookupTest, RestartConnectsWhileTheOldLookupHangs) {
  h.printer.acceptPairingToken("PT");
  startNamed();
  const ConnectionGeneration g = h.session->reconnect(h.address()).get();
  const auto polled = h.expect(polledSnapshot(), "polled on the new address");
  EXPECT_EQ(polled.generation, g);
  EXPECT_EQ(lookups.returned(), 0u);
  EXPECT_EQ(h.printer.connectionCount(), 1);
  EXPECT_EQ(lookups.asked(), std::vector<std::string>{"printer.test"});
}

TEST_F(SessionLookupTest, SessionEndsWhileTheLookupHangs) {
  startNamed();
  auto ending = std::async(std::launch::async, [this] { h.session.reset(); });
  const bool ended = ending.wait_for(20s) == std::future_status::ready;
  const std::size_t returnedBeforeRelease = lookups.returned();
  // Let a destructor that waits for the lookup finish, so the test fails instead of hanging.
  if (!ended) lookups.releaseAll();
  ending.wait();
  EXPECT_TRUE(ended) << "the session waited for the lookup";
  EXPECT_EQ(returnedBeforeRelease, 0u);
}

}  // namespace
}  // namespace tintwell
