/*
 * Scales a link schedule by one factor on a copy: scaled() passes each duration through scale(),
 * which rounds to whole clock ticks.
 */
#include "link/link_timing.hpp"

#include <algorithm>
#include <cmath>

namespace tintwell {
namespace {

// Zero, negative and non-finite products become one microsecond; 5 s times 0.01 gives 50 ms.
LinkTiming::Duration scale(LinkTiming::Duration d, double factor) {
  const double scaled = std::round(static_cast<double>(d.count()) * factor);
  const double minimum = static_cast<double>(
      std::chrono::duration_cast<LinkTiming::Duration>(std::chrono::microseconds(1)).count());
  // Bounded well inside the representable range, whatever the factor.
  const double bounded = std::clamp(std::isfinite(scaled) ? scaled : minimum, minimum, 1e17);
  return LinkTiming::Duration(static_cast<LinkTiming::Duration::rep>(bounded));
}

}  // namespace

LinkTiming LinkTiming::scaled(double factor) const {
  LinkTiming t = *this;
  // A duration missing from this list would stay unscaled.
  for (Duration* d :
       {&t.addressRecheck, &t.reconnectPause, &t.connectDeadline, &t.connectRetryPause,
        &t.requestTimeout, &t.pairingStateTimeout, &t.pairingWindow, &t.pairingPollInterval,
        &t.keepAliveInterval, &t.pollStep, &t.pausedEventDelay}) {
    *d = scale(*d, factor);
  }
  return t;
}

}  // namespace tintwell
