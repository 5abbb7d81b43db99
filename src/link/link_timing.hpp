#pragma once

#include <chrono>

namespace tintwell {

// Every duration of the printer link. The session runs on these alone, so that tests can run
// the whole schedule (pings every 5 s, rounds up to every 5 minutes) scaled down.
struct LinkTiming {
  using Duration = std::chrono::steady_clock::duration;

  // Without an address, how often the session says so again.
  Duration addressRecheck = std::chrono::milliseconds(500);
  // Pause after a link ended before the next attempt.
  Duration reconnectPause = std::chrono::seconds(3);
  // One deadline over resolving, TCP, TLS and the upgrade reply.
  Duration connectDeadline = std::chrono::seconds(15);
  // Within that deadline, the pause between refused TCP attempts.
  Duration connectRetryPause = std::chrono::seconds(1);
  // How long a request waits for its response.
  Duration requestTimeout = std::chrono::seconds(10);
  // The same for the pairing-state request.
  Duration pairingStateTimeout = std::chrono::seconds(20);
  // How long a button pairing waits for the press, and the pause between its state requests.
  Duration pairingWindow = std::chrono::seconds(60);
  Duration pairingPollInterval = std::chrono::seconds(1);
  // Pause before each ping.
  Duration keepAliveInterval = std::chrono::seconds(5);
  // One step of the poll loop; a regular round follows every five.
  Duration pollStep = std::chrono::seconds(1);
  // How long a job pause must last before it is reported.
  Duration pausedEventDelay = std::chrono::seconds(2);

  // Every duration multiplied by `factor` (at least one microsecond each).
  LinkTiming scaled(double factor) const;

  bool operator==(const LinkTiming&) const = default;
};

}  // namespace tintwell
