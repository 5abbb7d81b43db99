// Feeds one printer message, parsed from arbitrary text, to the push router: as it is, as the
// value of every report entry, and as the body of every notification. Nothing may throw, every
// pause that was asked for is let run out, and the snapshot keeps its range invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "printer/push_router.hpp"
#include "snapshot_invariants.hpp"

namespace {

using tintwell::Instant;
using tintwell::JSONValue;

// Aborts instead of throwing, so a failed check ends the run even inside a try block.
void require(bool condition) {
  if (!condition) std::abort();
}

// Stands in for the outside world: it counts the yields, keeps the last pause request for the
// driver to run out, and notes whether a refresh was asked for.
class Sink final : public tintwell::PushEffects {
 public:
  // A constant clock makes each run depend on the input alone.
  Instant now() const override {
    return tintwell::instantFromUnixMicroseconds(1'700'000'000'000'000);
  }
  void yieldSnapshot() override { ++yielded; }
  void yieldJobEvent(tintwell::JobEvent) override { ++yielded; }
  void yieldCompletedJobs(std::vector<tintwell::CompletedJobRecord> records) override {
    // Completed jobs must be handed over one at a time; an empty or longer batch ends the run.
    require(records.size() == 1);
    ++yielded;
  }
  // Holds one request at most: a second one replaces the first, and a cancel empties the slot, so
  // only the latest uncancelled task is run out.
  void schedulePausedEvent(std::string taskID) override { pending = std::move(taskID); }
  void cancelPausedEvent() override { pending.reset(); }
  void requestFullRefresh() override { refresh = true; }

  std::optional<std::string> pending;
  bool refresh = false;
  std::size_t yielded = 0;
};

constexpr std::string_view reportURLs[] = {
    "/v1/platform/device/state",
    "/v1/platform/device/alarm",
    "/v1/project/peripheral/front_door",
    "/v1/project/peripheral/rear_door",
    "/v1/project/peripheral/lid",
    "/v1/project/peripheral/waste_tank_status",
    "/v1/project/peripheral/ink_tank_status",
    "/v1/project/peripheral/moisture_tank_status",
    "/v1/project/peripheral/temp_humity",
    "/v1/project/device/info",
    "/v1/project/peripheral/air_purifier_run_time",
};

constexpr std::string_view notificationNames[] = {
    "/v1/project/task/printing-task-update",
    "/v1/platform/device/process",
    "/v1/project/clean/start",
    "/v1/project/task/task-list-update",
};

void checkInvariants(const tintwell::PrinterStateMachine& m) {
  if (!tintwell::test_support::snapshotInvariantViolations(m).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JSONValue v;
  try {
    v = JSONValue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const tintwell::JSONParseError&) {
    return 0;
  }
  tintwell::PrinterStateMachine machine([] { return tintwell::UUID{}; });
  tintwell::JobProcessState jobs;
  Sink sink;
  const tintwell::UUIDSource ids = [] { return tintwell::UUID{}; };
  tintwell::PushRouter router(machine, jobs, sink, ids);
  // Plays the part of the timer. The slot is emptied before the event is emitted, so a pause
  // requested during the emit is kept for the next call instead of being wiped afterwards.
  const auto runOutPause = [&] {
    if (auto taskID = std::exchange(sink.pending, std::nullopt)) router.emitPausedEvent(*taskID);
  };
  try {
    router.handlePush(v);
    runOutPause();
    for (const std::string_view url : reportURLs) {
      // Each report goes in twice, first directly and then wrapped as the pushed message, so the
      // router's unwrapping is exercised as well as the handler behind it. The second application
      // meets the state left by the first.
      router.applyReport(url, v);
      router.handlePush(JSONValue::object({{"method", JSONValue::string("REPORT")},
                                           {"data", JSONValue::object({{std::string(url), v}})}}));
    }
    for (const std::string_view name : notificationNames) {
      // The value fills both info and content, so a handler gets it whichever of the two members
      // it reads.
      const JSONValue notification = JSONValue::object(
          {{"name", JSONValue::string(std::string(name))}, {"info", v}, {"content", v}});
      // The bare value follows the well-formed notification in the list, which puts an entry of
      // arbitrary shape in a place where a notification is expected.
      router.handlePush(JSONValue::object({{"method", JSONValue::string("NOTIFY-RECORD")},
                                           {"data", JSONValue::array({notification, v})}}));
      runOutPause();
    }
    if (const auto* elements = v.arrayValue()) {
      // Read as a list of job process contents, one after the other.
      for (const JSONValue& e : *elements) {
        // The router, machine and job state are carried from element to element, so an array input
        // acts as a sequence of process changes, with any pause run out between two steps.
        router.applyNotification(JSONValue::object(
            {{"name", JSONValue::string("/v1/platform/device/process")}, {"content", e}}));
        runOutPause();
      }
    }
    checkInvariants(machine);
  } catch (...) {
    std::abort();
  }
  return 0;
}
