#pragma once

// Job and counter-sample builders for the Ink Usage tab's tests, screenshots and benchmark.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/instant.hpp"
#include "base/local_date.hpp"
#include "history/completed_job_record.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "history/maintenance_counter_sample.hpp"

namespace tintwell::usage_fixtures {

// Microlitres per ink slot (0 cyan, 1 magenta, 2 yellow, 3 black, 4 varnish, 5 white, ...).
using Slots = std::vector<std::pair<int, double>>;

inline InkAmounts slotArray(const Slots& values) {
  InkAmounts out{};
  for (auto [slot, ul] : values) out[static_cast<std::size_t>(slot)] = ul;
  return out;
}

struct JobShape {
  std::string taskID;
  Instant finish{};
  Slots print;
  Slots clean;
  bool estimate = false;
  std::string status = "FINISHED";
};

inline CompletedJobRecord makeJob(const JobShape& shape) {
  CompletedJobRecord job;
  job.taskID = shape.taskID;
  job.name = "Job " + shape.taskID;
  job.status = shape.status;
  job.createdAt = shape.finish - std::chrono::minutes(20);
  job.finishTime = shape.finish;
  job.processingTime = 1200;
  job.inkUsedUl = slotArray(shape.print);
  job.cleanInkUsedUl = slotArray(shape.clean);
  job.inkIsEstimate = shape.estimate;
  return job;
}

// A local wall-clock time in the zone under test.
inline Instant localTime(int y, int mo, int d, int h = 12, int mi = 0) {
  return *instantFromLocal(LocalDate{y, mo, d}, h, mi, 0);
}
inline Instant dayStart(int y, int mo, int d) {
  return *startOfLocalDay(LocalDate{y, mo, d});
}

inline MaintenanceCounterSample sample(Instant at, std::int64_t standard, std::int64_t deep) {
  MaintenanceCounterSample s;
  s.date = at;
  s.head1StandardCleanCount = standard;
  s.head1DeepCleanCount = deep;
  return s;
}

// Prices for the four process inks only, so that a history with white ink costs "partial".
inline InkPriceTable processInkPrices() {
  return {{"UV-C", 19.99}, {"UV-M", 19.99}, {"UV-Y", 19.99}, {"UV-K", 19.99}};
}

// A history of `count` jobs spread over the `days` days before `now` (newest first, as the
// model holds them), a few with white ink, cleaning, or only an estimate; the same every time.
inline std::vector<CompletedJobRecord> richHistory(Instant now, int count, int days,
                                                   std::uint32_t seed = 7) {
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1664525U + 1013904223U;
    return state >> 8;
  };
  std::vector<CompletedJobRecord> jobs;
  jobs.reserve(static_cast<std::size_t>(count));
  const auto span = std::chrono::hours(24) * days;
  for (int i = 0; i < count; ++i) {
    // Evenly spaced, newest first, with some days left out.
    const auto back = span * (i + 1) / (count + 1);
    const Instant finish = now - std::chrono::duration_cast<Microseconds>(back);
    if (next() % 5 == 0) continue;  // a quiet day here and there
    JobShape shape;
    shape.taskID = std::to_string(1'000'000 + i);
    shape.finish = finish;
    const double scale = 200 + static_cast<double>(next() % 900);
    shape.print = {{0, scale * 0.9}, {1, scale * 0.7}, {2, scale * 0.8}, {3, scale * 0.5}};
    if (next() % 3 == 0) shape.print.push_back({5, scale * 1.4});
    if (next() % 4 == 0) shape.clean = {{0, 60}, {1, 60}, {2, 60}, {3, 60}};
    shape.estimate = next() % 9 == 0;
    jobs.push_back(makeJob(shape));
  }
  return jobs;
}

// Cleaning counters sampled daily over `days` days before `now`, oldest first.
inline std::vector<MaintenanceCounterSample> richSamples(Instant now, int days) {
  std::vector<MaintenanceCounterSample> samples;
  std::int64_t standard = 40;
  std::int64_t deep = 3;
  for (int d = days; d >= 0; --d) {
    if (d % 4 == 0) ++standard;
    if (d % 17 == 0) ++deep;
    samples.push_back(sample(now - std::chrono::hours(24) * d, standard, deep));
  }
  return samples;
}

}  // namespace tintwell::usage_fixtures
