/*
 * Turns Studio log text into jobs, ink estimates, observations, alarms, maintenance readings and
 * nozzle check events. `scan` jumps between marker candidates, cuts out the whole line around each
 * and hands it to `State::line`, which runs the parts the caller switched on. Those parts share
 * one lazily read time stamp per line and collect their finds in `State`. Pending ink, the last
 * alarm list, the nozzle tracker and the nearest earlier date carry over from line to line, so
 * pieces must arrive in log order. `finish` comes last: it sorts, upserts and moves the collected
 * data out, which leaves the scanner spent.
 */
#include "studio_import/main_log_parser.hpp"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/number_text.hpp"
#include "history/time_window.hpp"
#include "printer/nozzle_check_tracker.hpp"
#include "studio_import/counter_sample_merger.hpp"
#include "studio_import/log_fields.hpp"
#include "studio_import/log_line_filter.hpp"
#include "studio_import/log_object_scanner.hpp"
#include "studio_import/log_text.hpp"
#include "studio_import/log_timestamp.hpp"
#include "studio_import/main_log_fields.hpp"

namespace tintwell {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

MaintenanceObservation maintenanceReading(std::string_view object, Instant observedAt) {
  MaintenanceObservation reading;
  reading.values =
      MaintenanceValues::read([&](std::string_view key) { return LogFields::integer(key, object); },
                              [&](std::string_view key) { return LogFields::date(key, object); });
  reading.source = MaintenanceSource::studio;
  reading.observedAt = observedAt;
  return reading;
}

JobEvent nozzleEvent(const UUIDSource& newID, Instant at, std::string title, std::string detail) {
  return JobEvent{newID(), at, std::move(title), std::move(detail), EventKind::job, std::nullopt};
}

}  // namespace

struct StudioLogScanner::State {
  UUIDSource newID;
  unsigned parts;
  LogTimestampReader timestamps;

  // The piece being scanned, for the look back from an undated maintenance line; at the end of
  // each piece the look back is settled, so no earlier piece is needed again.
  std::string_view piece;
  // The global position of the piece's first byte. Line positions and `knownUpTo` count from the
  // start of the whole text, so this must be subtracted before indexing `piece`.
  std::size_t pieceStart = 0;
  std::size_t scanned = 0;
  // The nearest dated line before position `knownUpTo` (a line start) is known: `datedBefore`.
  std::size_t knownUpTo = 0;
  std::optional<Instant> datedBefore;

  // Keyed by task id, so a task logged several times ends as one merged record. The map has no
  // useful order; `finish` sorts the jobs.
  std::unordered_map<std::string, CompletedJobRecord> jobs;
  StudioInkVolumeEstimateIndex estimates;
  std::vector<CartridgeSerialDiff::Observation> observations;
  std::vector<WasteTankChangeDetector::PresenceSample> presence;
  std::optional<MaintenanceObservation> maintenance;
  CounterSampleMerger samples;
  // The time of the latest ink line and the running sum of its group, held until a maintenance
  // reading close enough in time picks it up.
  std::optional<std::pair<Instant, double>> pendingInk;

  // The alarms to upsert, in order: upserting them all at the end is upserting them one by one.
  std::vector<AlarmRecord> alarms;
  // The codes of the latest "Alarm info:" list only, not of all alarms seen so far.
  std::set<std::string, std::less<>> previousCodes;

  NozzleCheckTracker tracker;
  std::vector<CompletedJobRecord> nozzleJobs;  // to upsert, in order, at the end
  std::vector<JobEvent> events;

  // The line's time stamp, read once and only when a test needs it.
  struct LazyStamp {
    State& state;
    std::string_view text;
    std::size_t start;
    std::size_t next;
    // The outer optional tells whether the stamp was read, the inner one whether the line has one;
    // an undated line is therefore not read again by the next test.
    std::optional<std::optional<Instant>> cached;
    std::optional<Instant> operator()() {
      if (!cached) {
        cached = state.timestamps.read(text);
        // A dated line moves the settled boundary to the line after it, so a later look back stops
        // there and takes this date. The position test keeps the boundary from moving backwards.
        if (*cached && start >= state.knownUpTo) {
          state.knownUpTo = next;
          state.datedBefore = **cached;
        }
      }
      return *cached;
    }
  };

  // One line of the text, starting at global position `start`; the next starts at `next`.
  void line(std::string_view text, std::size_t start, std::size_t next);
  std::optional<Instant> nearestEarlierStamp(std::size_t lineStart);
  void lineTests(std::string_view text, std::size_t start, LazyStamp& stamp);
  void alarmPass(std::string_view text, LazyStamp& stamp);
  void nozzleRules(std::string_view text, LazyStamp& stamp);
};

// Walks backwards line by line until a date turns up or the settled boundary is reached. With
// `knownUpTo` at 10 and an undated line at 30, the lines starting at 20 and then 10 are read; if
// neither is dated, `datedBefore` is the answer.
std::optional<Instant> StudioLogScanner::State::nearestEarlierStamp(std::size_t lineStart) {
  std::optional<Instant> found;
  bool seen = false;
  // Lines before `knownUpTo` are settled, and it does not lie before the piece (unless a piece
  // without a final line feed came before: then the look back ends at the piece).
  for (std::size_t pos = lineStart; pos > knownUpTo && pos > pieceStart;) {
    // The line before `pos` ends with the line feed at pos - 1.
    const std::size_t end = pos - 1 - pieceStart;
    // With an empty first line `end` is 0, and `end - 1` would wrap to the largest position and
    // make `rfind` search the whole piece.
    const std::size_t feed = end == 0 ? std::string_view::npos : piece.rfind('\n', end - 1);
    const std::size_t begin = feed == std::string_view::npos ? 0 : feed + 1;
    std::string_view previous = piece.substr(begin, end - begin);
    if (!previous.empty() && previous.back() == '\r') previous.remove_suffix(1);
    // A line that is not UTF-8 must change nothing, so its stamp does not count here either and
    // the search goes on above it.
    if (isValidUtf8(previous)) {
      if (const auto stamp = timestamps.read(previous)) {
        found = stamp;
        seen = true;
        break;
      }
    }
    pos = pieceStart + begin;
  }
  if (!seen) found = datedBefore;
  // Kept even when no date was found: the next look back then covers only the lines from here on
  // instead of reading the same undated ones again.
  knownUpTo = lineStart;
  datedBefore = found;
  return found;
}

void StudioLogScanner::State::lineTests(std::string_view text, std::size_t start,
                                        LazyStamp& stamp) {
  if (contains(text, "computeInkVolume")) {
    if (const auto estimate = parseInkVolumeEstimate(text)) estimates.insert(*estimate);
  }
  if (contains(text, "inkRoad") || contains(text, "moisturizing")) {
    auto found = parseCartridgeObservations(text, stamp());
    observations.insert(observations.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
  }
  if (contains(text, "inkRoad1") || contains(text, "inkRoad2")) {
    if (const auto at = stamp()) {
      if (const auto ml = parseRemainMl(text)) {
        // Each ink line within 30 seconds of the previous one joins its group and renews the
        // group's time. 100 ml at 0 s, 50 ml at 20 s and 25 ml at 45 s give 175 ml at 45 s, since
        // the gap is measured from the last line, not the first. A longer gap starts a new sum.
        if (pendingInk && closerThan(pendingInk->first, *at, std::chrono::seconds(30))) {
          pendingInk = std::pair(*at, pendingInk->second + *ml);
        } else {
          pendingInk = std::pair(*at, *ml);
        }
      }
    }
  }
  if (contains(text, "waste:") || contains(text, "waste :")) {
    const auto found = parseWasteTankEvents(text, stamp());
    presence.insert(presence.end(), found.begin(), found.end());
  }
  if (contains(text, "head1StandardCleanCount") || contains(text, "head2FlashCleanCount")) {
    std::optional<Instant> date = stamp();
    // Only this test looks back for a date; the others work with the line's own stamp or none.
    if (!date) date = nearestEarlierStamp(start);
    const auto object = date ? firstObject(text) : std::nullopt;
    // The marker may stand elsewhere on the line, so the object itself must hold one before its
    // fields are taken as counters.
    if (object && (contains(*object, "head1StandardCleanCount") ||
                   contains(*object, "head2FlashCleanCount"))) {
      const MaintenanceObservation reading = maintenanceReading(*object, *date);
      if (reading.hasAnyValue()) {
        // `maintenance` keeps one winner over the whole text, while the merger below is given each
        // reading that has a value, preferred or not.
        maintenance = preferredMaintenanceObservation(maintenance, reading);
        std::optional<double> inkLeft;
        // The sum is not used up here: a second reading within 120 seconds of the same ink group
        // gets it too.
        if (pendingInk && closerThan(pendingInk->first, *date, std::chrono::seconds(120))) {
          inkLeft = pendingInk->second;
        }
        samples.merge(MaintenanceCounterSample::fromObservation(reading, inkLeft));
      }
    }
  }
  if (contains(text, "syncToCommonTasks") || contains(text, "deviceHisTasks")) {
    for (const std::string_view object : jobObjects(text)) {
      auto record = parseJobRecord(object);
      if (!record) continue;
      const auto [at, added] = jobs.try_emplace(record->taskID, *record);
      if (!added) at->second.merge(*record);
    }
  }
}

void StudioLogScanner::State::alarmPass(std::string_view text, LazyStamp& stamp) {
  if (contains(text, "Alarm info:")) {
    const auto records = parseAlarmInfoLine(text, stamp());
    for (const AlarmRecord& record : records) {
      // Compared with the previous list only. The lists A, then A and B, then B, then A add A, B,
      // nothing and A again.
      if (!previousCodes.contains(record.code)) alarms.push_back(record);
    }
    // Replaced after the loop, not during it, so the codes of one list do not hide each other. A
    // list that yields no alarms empties the set, and the next one counts in full.
    previousCodes.clear();
    for (const AlarmRecord& record : records) previousCodes.insert(record.code);
  }
  if (contains(text, "AlarmInfo") && contains(text, "step:dispatch") && contains(text, "title:")) {
    if (auto record = parseDispatchAlarmLine(text, stamp())) alarms.push_back(std::move(*record));
  }
}

void StudioLogScanner::State::nozzleRules(std::string_view text, LazyStamp& stamp) {
  // A cheap test first, so that lines of no interest to the nozzle rules do not cost a time stamp
  // read.
  if (!contains(text, "taskNoQueue") && !contains(text, "[calibration-print-") &&
      !contains(text, "=> NozzleInspection")) {
    return;
  }
  const auto at = stamp();
  // Events and records need a time, so an undated line does not reach the tracker and leaves its
  // state as it was.
  if (!at) return;
  const auto take = [&](NozzleCheckOutcome outcome) {
    if (outcome.event) events.push_back(std::move(*outcome.event));
    if (outcome.record) nozzleJobs.push_back(std::move(*outcome.record));
  };
  // At most one rule applies to a line. One that matches here but has no action text does nothing
  // and does not fall through to the rules below.
  if (contains(text, "'step:processEvent',") && contains(text, "taskId: 'taskNoQueue'")) {
    if (const auto action = fieldAfter("action: '", text, "'")) {
      take(tracker.handle(*action, *at, newID));
    }
  } else if (contains(text, "[calibration-print-pause]") &&
             contains(text, "'step:firmware-pause'") && contains(text, "status: 'accepted'")) {
    take(tracker.handle("pause", *at, newID));
  } else if (contains(text, "[calibration-print-clean]") && contains(text, "'step:clean'") &&
             contains(text, "status: 'accepted'")) {
    if (auto event = nozzleCleaningEvent(tracker, *at, newID)) events.push_back(std::move(*event));
  } else if (contains(text, "=> NozzleInspection") && contains(text, "'phase:detect'") &&
             contains(text, "status: 'start'")) {
    events.push_back(
        nozzleEvent(newID, *at, "Nozzle check inspecting", headInspectionDetail(text)));
  } else if (contains(text, "=> NozzleInspection") && contains(text, "'phase:result'") &&
             contains(text, "'step:enter'")) {
    events.push_back(nozzleEvent(newID, *at, "Nozzle check result", headInspectionDetail(text)));
  }
}

void StudioLogScanner::State::line(std::string_view text, std::size_t start, std::size_t next) {
  // Marker candidates are only a first guess, so the full marker test is made on the cut line; the
  // UTF-8 check runs only on lines that pass it.
  if (!hasStudioLogMarker(text) || !isValidUtf8(text)) return;
  LazyStamp stamp{*this, text, start, next, std::nullopt};
  if (parts & Parts::lines) lineTests(text, start, stamp);
  if (parts & Parts::alarms) alarmPass(text, stamp);
  if (parts & Parts::nozzleChecks) nozzleRules(text, stamp);
}

StudioLogScanner::StudioLogScanner(UUIDSource newID, unsigned parts)
    : state_(std::make_unique<State>()) {
  state_->newID = std::move(newID);
  state_->parts = parts;
}

// Defaulted here because `State` is incomplete in the header, and `unique_ptr` needs the full type
// to delete it. A moved-from scanner holds no state, so it may only be assigned to or destroyed.
StudioLogScanner::~StudioLogScanner() = default;
StudioLogScanner::StudioLogScanner(StudioLogScanner&&) noexcept = default;
StudioLogScanner& StudioLogScanner::operator=(StudioLogScanner&&) noexcept = default;

void StudioLogScanner::scan(std::string_view wholeLines) {
  State& s = *state_;
  const std::size_t base = s.scanned;
  s.piece = wholeLines;
  s.pieceStart = base;
  s.scanned += wholeLines.size();
  const char* const data = wholeLines.data();
  const std::size_t n = wholeLines.size();
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t hit = nextMarkerCandidate(wholeLines, pos);
    if (hit >= n) break;
    // `pos` starts a line, so the look back stops at the line feed before it at the latest.
    const std::size_t before = hit > pos ? wholeLines.rfind('\n', hit - 1) : std::string_view::npos;
    // A candidate may lie in the middle of its line. Without a line feed between `pos` and the
    // hit, the line starts at `pos` itself.
    const std::size_t begin = before == std::string_view::npos || before < pos ? pos : before + 1;
    const void* after = std::memchr(data + hit, '\n', n - hit);
    const std::size_t end =
        after ? static_cast<std::size_t>(static_cast<const char*>(after) - data) : n;
    std::string_view text = wholeLines.substr(begin, end - begin);
    if (after && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    s.line(text, base + begin, base + end + 1);
    // Goes on after the whole line, so a line with several markers is handled once. On a last line
    // without a line feed this passes `n` and ends the loop.
    pos = end + 1;
  }
  // Only the lines parsers need look back to; one time stamp read, as a rule.
  if ((s.parts & Parts::lines) && n > 0 && wholeLines.back() == '\n')
    s.nearestEarlierStamp(s.scanned);
  // The caller owns the text and may release it now; the look back above has already saved the
  // date that later pieces could need.
  s.piece = {};
}

StudioLogTextResult StudioLogScanner::finish() && {
  State& s = *state_;
  StudioLogTextResult result;
  MainLogParseResult& main = result.main;
  main.jobs.reserve(s.jobs.size());
  for (auto& [id, record] : s.jobs) main.jobs.push_back(std::move(record));
  sortImportedJobs(main.jobs);
  main.estimates = std::move(s.estimates);
  main.cartridgeObservations = std::move(s.observations);
  main.wastePresence = std::move(s.presence);
  // Upserting waits until now because the lists were filled in line order, which gives the same
  // outcome as upserting at each line.
  upsertAlarms(s.alarms, main.alarms);
  main.maintenance = std::move(s.maintenance);
  main.counterSamples = std::move(s.samples).finish();
  upsertCompletedJobs(s.nozzleJobs, result.nozzleChecks.jobs);
  result.nozzleChecks.events = std::move(s.events);
  return result;
}

StudioLogTextResult parseStudioLogText(std::string_view text, const UUIDSource& newID) {
  StudioLogScanner scanner(newID);
  scanner.scan(text);
  return std::move(scanner).finish();
}

MainLogParseResult parseMainLog(std::string_view text) {
  // The id source can stay empty because only the nozzle rules draw ids, and that part is off.
  StudioLogScanner scanner({}, StudioLogScanner::lines | StudioLogScanner::alarms);
  scanner.scan(text);
  return std::move(scanner).finish().main;
}

std::vector<AlarmRecord> parseAlarms(std::string_view text) {
  StudioLogScanner scanner({}, StudioLogScanner::alarms);
  scanner.scan(text);
  return std::move(scanner).finish().main.alarms;
}

NozzleCheckParseResult parseNozzleChecks(std::string_view log, const UUIDSource& newID) {
  StudioLogScanner scanner(newID, StudioLogScanner::nozzleChecks);
  scanner.scan(log);
  return std::move(scanner).finish().nozzleChecks;
}

std::optional<MaintenanceObservation> preferredMaintenanceObservation(
    const std::optional<MaintenanceObservation>& current,
    const std::optional<MaintenanceObservation>& candidate) {
  if (!candidate) return current;
  if (!current) return candidate;
  // The larger total wins even when its reading is older: 12 cleanings beat 10 whatever the dates.
  // Only equal totals are settled by time.
  const std::int64_t currentTotal = current->totalCleanCount();
  const std::int64_t candidateTotal = candidate->totalCleanCount();
  if (currentTotal != candidateTotal) return candidateTotal > currentTotal ? candidate : current;
  return candidate->observedAt >= current->observedAt ? candidate : current;
}

void sortImportedJobs(std::vector<CompletedJobRecord>& jobs) {
  sortCompletedJobs(jobs);
}

std::optional<std::string_view> fieldAfter(std::string_view marker, std::string_view line,
                                           std::string_view terminators) {
  const std::size_t at = line.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + marker.size());
  // Each character of `terminators` ends the field by itself. The marker "action: '" with
  // terminator "'" takes start from "action: 'start', x". The result is a view into `line` and
  // must not outlive it.
  rest = rest.substr(0, rest.find_first_of(terminators));
  if (rest.empty()) return std::nullopt;
  return rest;
}

std::string headInspectionDetail(std::string_view line) {
  if (const auto head = fieldAfter("head: ", line, ", }")) {
    // "head: 2, x" gives "Head 2"; a zero, a negative number or text that is no number gets the
    // general wording.
    if (const auto number = parseInt64(*head, /*allowPlusSign=*/true); number && *number > 0) {
      return "Head " + formatInteger(*number);
    }
  }
  return "Print head inspection";
}

}  // namespace tintwell
