#pragma once

// Job records for the Jobs tab's tests and screenshots, built field by field.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/local_date.hpp"
#include "history/completed_job_record.hpp"
#include "history/job_ink_cost_summary.hpp"

namespace tintwell::views::history_fixtures {

// A local wall-clock time, so that texts read the same in every time zone.
inline Instant localTime(int year, int month, int day, int hour, int minute, int second) {
  return *instantFromLocal(LocalDate{year, month, day}, hour, minute, second);
}

class JobBuilder {
 public:
  explicit JobBuilder(std::string taskID) {
    job_.taskID = std::move(taskID);
    job_.status = "FINISHED";
  }
  JobBuilder& name(std::string name) {
    job_.name = std::move(name);
    return *this;
  }
  JobBuilder& status(std::string status) {
    job_.status = std::move(status);
    return *this;
  }
  JobBuilder& mode(std::string mode) {
    job_.processingMode = std::move(mode);
    return *this;
  }
  JobBuilder& created(Instant at) {
    job_.createdAt = at;
    return *this;
  }
  JobBuilder& finished(Instant at) {
    job_.finishTime = at;
    return *this;
  }
  JobBuilder& took(std::int64_t seconds) {
    job_.processingTime = seconds;
    return *this;
  }
  JobBuilder& estimate(std::int64_t seconds) {
    job_.estimateTime = seconds;
    return *this;
  }
  // Microlitres in one ink slot (0 cyan, 5 white, 6 fluorescent yellow ...).
  JobBuilder& print(std::size_t slot, double microlitres) {
    job_.inkUsedUl.at(slot) = microlitres;
    return *this;
  }
  JobBuilder& clean(std::size_t slot, double microlitres) {
    job_.cleanInkUsedUl.at(slot) = microlitres;
    return *this;
  }
  JobBuilder& estimated() {
    job_.inkIsEstimate = true;
    return *this;
  }
  CompletedJobRecord build() const { return job_; }
  operator CompletedJobRecord() const { return job_; }

 private:
  CompletedJobRecord job_;
};

// Cyan at a dollar per millilitre and fluorescent yellow at two; nothing else priced.
inline InkPriceTable testPrices() {
  return {{"UV-C", 125.0}, {"UV-FY", 250.0}};
}

}  // namespace tintwell::views::history_fixtures
