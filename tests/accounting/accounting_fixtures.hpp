/*
 * Turns short literals into ink amounts, finished-job records and local-day instants, so that a
 * test spells out only the values it is about.
 */
#pragma once
// Small builders for the accounting tests.
#include <utility>
#include <vector>

#include "../support/instants.hpp"
#include "base/local_date.hpp"
#include "history/completed_job_record.hpp"

namespace tintwell::test_support {

inline InkAmounts slots(std::vector<std::pair<int, double>> values) {
  InkAmounts out{};
  // A slot listed twice keeps its last amount, and unlisted slots stay 0.
  for (auto [slot, ul] : values) out[static_cast<std::size_t>(slot)] = ul;
  return out;
}

using InkSlots = std::vector<std::pair<int, double>>;

inline CompletedJobRecord job(std::optional<Instant> finish, InkSlots print = {},
                              InkSlots clean = {}, std::string status = "FINISHED",
                              bool estimate = false,
                              std::optional<std::string> mode = std::nullopt) {
  // The function is inline, so the whole program shares this counter and no two jobs built here
  // get the same task ID.
  static int next = 0;
  CompletedJobRecord j;
  j.taskID = "task-" + std::to_string(++next);
  j.status = std::move(status);
  j.finishTime = finish;
  j.inkUsedUl = slots(print);
  j.cleanInkUsedUl = slots(clean);
  j.inkIsEstimate = estimate;
  j.processingMode = std::move(mode);
  return j;
}

// The first instant of a local calendar day (the zone under test).
inline Instant dayStart(int y, int mo, int d) {
  // The date must have a start in the zone under test, as the result is dereferenced unchecked.
  return *startOfLocalDay(LocalDate{y, mo, d});
}

}  // namespace tintwell::test_support
