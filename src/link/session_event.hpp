#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "history/completed_job_record.hpp"
#include "printer/job_event.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell {

// Counts the restarts of a session's link; events carry the one they were yielded under.
using ConnectionGeneration = std::uint64_t;

// The printer issued a pairing token; the application keeps it for later runs.
struct PairingTokenIssued {
  std::string token;
  bool operator==(const PairingTokenIssued&) const = default;
};

// The key hash of the printer's certificate, adopted at the first login without a pin.
struct CertificatePinned {
  std::string pin;
  bool operator==(const CertificatePinned&) const = default;
};

// What the printer session hands to the application.
struct SessionEvent {
  enum class Kind { snapshot, jobEvent, completedJobs, pairingToken, certificatePin };
  // Alternatives in the order of `Kind`.
  using Payload = std::variant<PrinterSnapshot, JobEvent, std::vector<CompletedJobRecord>,
                               PairingTokenIssued, CertificatePinned>;

  ConnectionGeneration generation = 0;
  Payload payload;

  Kind kind() const { return static_cast<Kind>(payload.index()); }
  const PrinterSnapshot* snapshot() const { return std::get_if<PrinterSnapshot>(&payload); }
  const JobEvent* jobEvent() const { return std::get_if<JobEvent>(&payload); }
  const std::vector<CompletedJobRecord>* completedJobs() const {
    return std::get_if<std::vector<CompletedJobRecord>>(&payload);
  }
  const std::string* pairingToken() const {
    const auto* p = std::get_if<PairingTokenIssued>(&payload);
    return p ? &p->token : nullptr;
  }
  const std::string* certificatePin() const {
    const auto* p = std::get_if<CertificatePinned>(&payload);
    return p ? &p->pin : nullptr;
  }

  bool operator==(const SessionEvent&) const = default;
};

std::string_view rawValue(SessionEvent::Kind kind);

// The session's event stream: unbounded, in order, nothing dropped or merged. The session
// pushes from its link thread; one reader takes the events from any thread.
//
// The wake-up callback runs on the pushing thread, outside the lock, whenever a push finds the
// queue empty. A reader woken by it takes events until `tryPop` gives nothing; pushes made
// meanwhile need no further wake-up, since the reader will find them.
class SessionEventQueue {
 public:
  using WakeUp = std::function<void()>;

  void push(SessionEvent event);
  std::optional<SessionEvent> tryPop();
  // Waits up to `limit` for an event.
  std::optional<SessionEvent> waitPop(std::chrono::steady_clock::duration limit);
  std::size_t size() const;

  // Set before the session starts; an event already waiting wakes the new callback at once.
  void setWakeUp(WakeUp wakeUp);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<SessionEvent> events_;
  std::shared_ptr<WakeUp> wakeUp_;
};

}  // namespace tintwell
