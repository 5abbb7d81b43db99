#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "accounting/ink_usage_report.hpp"
#include "base/enum_texts.hpp"
#include "history/maintenance_counter_sample.hpp"

namespace tintwell {

enum class InkCauseKind { printing, cleaning, standardClean, deepClean, headSwitch, other };

inline constexpr std::array<InkCauseKind, 6> allInkCauseKinds = {
    InkCauseKind::printing,  InkCauseKind::cleaning,   InkCauseKind::standardClean,
    InkCauseKind::deepClean, InkCauseKind::headSwitch, InkCauseKind::other};
static_assert(allInkCauseKinds.size() == enumCount(InkCauseKind::other));

std::string_view inkCauseKindRawValue(InkCauseKind kind);  // the case name
std::optional<InkCauseKind> inkCauseKindFromRawValue(std::string_view text);
// The bars are shown by rank, lowest first.
int inkCauseKindRank(InkCauseKind kind);

struct InkCauseBar {
  InkCauseKind kind = InkCauseKind::printing;
  double milliliters = 0;
  bool isEstimate = false;  // derived from the cleaning counters
  friend bool operator==(const InkCauseBar&, const InkCauseBar&) = default;
};

// Ink per standard and per deep cleaning; flash cleanings are not counted as ink.
inline constexpr double standardCleanMilliliters = 1.8;
inline constexpr double deepCleanMilliliters = 6.3;

struct CleaningDeltas {
  std::int64_t standard = 0;
  std::int64_t deep = 0;
  std::int64_t flash = 0;
  friend bool operator==(const CleaningDeltas&, const CleaningDeltas&) = default;
};

// How much the per-kind counter sums grew between the samples that bound [from, to]; nothing
// without samples or when the start sample is the later one. A fall (a reset) counts as 0.
std::optional<CleaningDeltas> cleaningDeltas(const std::vector<MaintenanceCounterSample>& samples,
                                             std::optional<Instant> from, Instant to);

// The bars of "where the ink went" over a range, in display order.
std::vector<InkCauseBar> inkUseByCause(const CompletedJobList& jobs,
                                       const std::vector<MaintenanceCounterSample>& samples,
                                       InkUsageRange range, bool includeEstimates, Instant now);
// The same bars from the tally of the jobs over the range, as `now` sees it.
std::vector<InkCauseBar> inkUseByCause(const InkUsageTally& tally,
                                       const std::vector<MaintenanceCounterSample>& samples,
                                       Instant now);

}  // namespace tintwell
