// Keep-alive and polling.

#include <array>
#include <asio/this_coro.hpp>
#include <string>

#include "base/system_log.hpp"
#include "link/o1_session.hpp"
#include "link/o1_session_support.hpp"
#include "printer/printer_endpoints.hpp"

namespace tintwell {

using namespace session_support;

namespace {

// The appliers of the polled endpoints. The tank and head polls list everything there is, so
// they replace what their stores held; pushed reports only add to them.
void applyDoors(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  m.applyDoors(v, t);
}
void applyInkTanks(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  // `Apply` is a plain function pointer with no room for a further argument, so the flag that
  // selects replacing is fixed here.
  m.applyInkTanks(v, true, t);
}
void applyFluidTanks(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  m.applyFluidTanks(v, true, t);
}
void applyTempHumidity(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  m.applyTempHumidity(v, t);
}
void applyHeadParams(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  m.applyHeadParams(v, true, t);
}
void applyCounters(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  m.applyCounters(v, t);
}
void applyDeviceInfo(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  m.applyDeviceInfo(v, t);
}
void applyMacAddress(PrinterStateMachine& m, const JSONValue& v, Instant t) {
  m.applyMacAddress(v, t);
}

void logDebug(std::string prefix, std::string_view detail = {}) {
  writeLog(LogLevel::debug, "o1", prefix, detail);
}

constexpr int stepsPerRound = 5;
// Counted in rounds, not steps: with five pauses to a round, the tanks come every 30 pauses and
// the counters every 300, plus the time the requests take. As 60 is a multiple of 6, a counters
// round also polls the tanks.
constexpr std::int64_t tanksEvery = 6;
constexpr std::int64_t countersEvery = 60;

}  // namespace

// Pauses first, so the first ping goes out one interval after the start. A single failed ping, a
// timeout included, leaves by exception, and as the first child to end it decides the end of the
// connection.
asio::awaitable<void> O1Session::keepAlive() {
  for (;;) {
    if (isSet(co_await asio::this_coro::cancellation_state)) co_return;
    co_await sleepFor(options_.timing.keepAliveInterval);
    if (isSet(co_await asio::this_coro::cancellation_state)) throwCancelled();

    std::exception_ptr failure;
    try {
      co_await request(endpoints::ping, JSONValue::object(), options_.timing.requestTimeout);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) continue;
    // The code stays the same and only the text is replaced, by one that tells the user to pair
    // again.
    if (const auto error = requestError(failure); error && asksToPairAgain(*error)) {
      throw O1RequestError(error->code(), std::string(pairAgainText));
    }
    std::rethrow_exception(failure);
  }
}

asio::awaitable<void> O1Session::pollLoop() {
  for (;;) {
    if (isSet(co_await asio::this_coro::cancellation_state)) co_return;
    for (int step = 0; step < stepsPerRound; ++step) {
      // Tested before every pause rather than once a round, so a wanted refresh waits for at most
      // one pause, or for the round in progress.
      if (pollImmediately_) {
        // Cleared before the refresh, so that a wish arriving while its requests are under way
        // leads to another refresh instead of being lost.
        pollImmediately_ = false;
        co_await fullRefresh();
      }
      co_await sleepFor(options_.timing.pollStep);
    }
    co_await pollRound(pollTick_);
    // Raised only after the round has ended normally; a full refresh in between does not count as
    // a round and leaves the rhythm as it is.
    ++pollTick_;
  }
}

// Asks for the same things in the same order as a round with tick 0, one request at a time. The
// snapshot follows once at the end, so listeners see one update; an exception on the way skips it,
// though what was applied before stays in the state machine.
asio::awaitable<void> O1Session::fullRefresh() {
  co_await poll(endpoints::peripheralStatus, applyDoors);
  co_await poll(endpoints::inkTank, applyInkTanks);
  co_await poll(endpoints::maintenanceTank, applyFluidTanks);
  co_await poll(endpoints::tempHumidity, applyTempHumidity);
  co_await poll(endpoints::printerHeadParam, applyHeadParams);
  co_await pollTaskList();
  co_await poll(endpoints::configAll, applyCounters);
  co_await poll(endpoints::machineInfo, applyDeviceInfo);
  co_await poll(endpoints::wifiConnectedInfo, applyMacAddress);
  yieldSnapshot();
}

asio::awaitable<void> O1Session::pollRound(std::int64_t tick) {
  co_await poll(endpoints::peripheralStatus, applyDoors);
  // Tick 0 polls everything, ticks 1 to 5 only the doors, tick 6 the doors and the tank group, and
  // tick 60 everything again.
  if (tick % tanksEvery == 0) {
    co_await poll(endpoints::inkTank, applyInkTanks);
    co_await poll(endpoints::maintenanceTank, applyFluidTanks);
    co_await poll(endpoints::tempHumidity, applyTempHumidity);
    co_await poll(endpoints::printerHeadParam, applyHeadParams);
    co_await pollTaskList();
  }
  if (tick % countersEvery == 0) {
    co_await poll(endpoints::configAll, applyCounters);
    co_await poll(endpoints::machineInfo, applyDeviceInfo);
    co_await poll(endpoints::wifiConnectedInfo, applyMacAddress);
  }
  yieldSnapshot();
}

// A timeout or an ordinary refusal costs only this one value, which keeps its last state until a
// later poll. A refusal that asks to pair again, and every other failure, goes up through
// pollLoop() and ends it.
asio::awaitable<void> O1Session::poll(std::string_view url, Apply apply) {
  std::exception_ptr failure;
  JSONValue data;
  try {
    data = co_await request(url, JSONValue::object(), options_.timing.requestTimeout);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // Stamped with the time the answer was taken up, not the time of the request. It stands
    // outside the try block, so an exception from the applier is not mistaken for a failed
    // request.
    apply(machine_, data, now());
    co_return;
  }
  const std::string path(url);
  if (socketErrorKind(failure) == O1SocketError::Kind::timeout) {
    logDebug("DT002 " + path + " timed out");
    co_return;
  }
  if (const auto error = requestError(failure); error && !asksToPairAgain(*error)) {
    logDebug("DT002 " + path + " rejected: ", error->message());
    co_return;
  }
  std::rethrow_exception(failure);
}

// Separate from poll() because its applier returns something: the records of completed jobs, which
// go out as an event of their own, ahead of the round's snapshot. An empty list sends no event.
asio::awaitable<void> O1Session::pollTaskList() {
  std::exception_ptr failure;
  JSONValue data;
  try {
    data =
        co_await request(endpoints::taskList, JSONValue::object(), options_.timing.requestTimeout);
  } catch (...) {
    failure = std::current_exception();
  }
  const std::string path(endpoints::taskList);
  if (!failure) {
    std::vector<CompletedJobRecord> records = machine_.applyTaskLists(data, now());
    if (!records.empty()) yield(std::move(records));
  } else if (socketErrorKind(failure) == O1SocketError::Kind::timeout) {
    logDebug("DT002 " + path + " timed out");
  } else {
    // Never ends anything: the next round asks again.
    logDebug("DT002 " + path + " failed: ", describe(failure));
  }
}

}  // namespace tintwell
