#pragma once

// The Studio log parsers read the straightforward way: every line of the text through every
// test, the alarm pass and the nozzle checks as loops of their own, time stamps read afresh
// each time they are needed. The import's single pass must give exactly this.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "printer/nozzle_check_tracker.hpp"
#include "studio_import/log_fields.hpp"
#include "studio_import/log_object_scanner.hpp"
#include "studio_import/log_text.hpp"
#include "studio_import/log_timestamp.hpp"
#include "studio_import/main_log_fields.hpp"
#include "studio_import/main_log_parser.hpp"

namespace tintwell::reference {

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Cut at line feeds, a carriage return before one dropped; lines that are not UTF-8 are
// kept as empty lines (they match nothing).
inline std::vector<std::string_view> lines(std::string_view text) {
  // The views point into the given text, which must outlive them. A text that ends in a line feed
  // gives one more, empty, line at the end, and an empty text gives one empty line.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line =
        text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    // Only a line that ended in a feed loses its carriage return: "a\r\nb\r" gives "a" and "b\r".
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    out.push_back(isValidUtf8(line) ? line : std::string_view());
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return out;
}

// The gap without its sign, so that stamps that run backwards in the log count as just as close.
inline Microseconds distance(Instant a, Instant b) {
  return a < b ? b - a : a - b;
}

// An alarm is recorded when its code turns up in a list and was not in the list before. The lists
// {5027}, {5027, 5028}, {5028}, {5027} thus record 5027, 5028 and then 5027 a second time, because
// it had gone in between.
inline std::vector<AlarmRecord> parseAlarms(std::string_view text) {
  std::vector<AlarmRecord> alarms;
  std::set<std::string> previous;
  for (const std::string_view line : lines(text)) {
    if (contains(line, "Alarm info:")) {
      const auto records = parseAlarmInfoLine(line);
      for (const auto& record : records) {
        // The set is not touched inside this loop, so a code that stands twice in one new list
        // reaches upsertAlarm both times.
        if (!previous.contains(record.code)) upsertAlarm(record, alarms);
      }
      // The set is replaced even when the line gave no records; an empty list therefore makes
      // every code of the next list count as new.
      previous.clear();
      for (const auto& record : records) previous.insert(record.code);
    }
    // Dispatch lines neither consult nor change the set of previous codes. The test is not an
    // else, so one line can go through both ways.
    if (contains(line, "AlarmInfo") && contains(line, "step:dispatch") &&
        contains(line, "title:")) {
      if (const auto record = parseDispatchAlarmLine(line)) upsertAlarms({*record}, alarms);
    }
  }
  return alarms;
}

// The tests on a line are independent of each other, so one line can feed several results. Three
// things are carried from line to line: the jobs by id, the running ink sum and the last time
// stamp seen.
inline MainLogParseResult parseMainLog(std::string_view text) {
  MainLogParseResult result;
  // Ordered by task id, so the jobs reach sortImportedJobs in id order, wherever they first
  // appeared in the log.
  std::map<std::string, CompletedJobRecord> jobs;
  // The ink sum in ml and the time of the last reading that went into it.
  std::optional<std::pair<Instant, double>> pending;
  std::optional<Instant> lastDated;  // the latest line so far that has a time stamp
  for (const std::string_view line : lines(text)) {
    const auto stamp = parseLogTimestamp(line);
    if (contains(line, "computeInkVolume")) {
      // The search starts at the marker, so that an object printed earlier on the line is not
      // taken for the estimate.
      const auto object = firstObject(line.substr(line.find("computeInkVolume")));
      if (object) {
        StudioInkVolumeEstimate estimate;
        estimate.inkUsedUl = parseInkChannelVolumes(*object);
        bool any = false;
        for (const double v : estimate.inkUsedUl) any = any || v > 0;
        // An estimate without a single positive channel is dropped, even if it has both keys.
        if (any) {
          estimate.pdFileNum = LogFields::integer("totalPdFileNum", *object);
          estimate.estimateTime = LogFields::integer("estimateTime", *object);
          // The same estimate goes in under each key it has, so it can be found by either one;
          // without both keys it is lost.
          if (estimate.pdFileNum) {
            result.estimates.insert(estimate, StudioInkVolumeEstimateIndex::Key::pdFileNum,
                                    *estimate.pdFileNum);
          }
          if (estimate.estimateTime) {
            result.estimates.insert(estimate, StudioInkVolumeEstimateIndex::Key::estimateTime,
                                    *estimate.estimateTime);
          }
        }
      }
    }
    if (contains(line, "inkRoad") || contains(line, "moisturizing")) {
      for (auto& o : parseCartridgeObservations(line)) result.cartridgeObservations.push_back(o);
    }
    // An undated reading cannot be placed in the time window and adds nothing to the sum.
    if ((contains(line, "inkRoad1") || contains(line, "inkRoad2")) && stamp) {
      if (const auto ml = parseRemainMl(line)) {
        // Each reading moves the window on: readings at 0, 20 and 40 s make one sum, though the
        // first and last are 40 s apart. A gap of exactly 30 s starts a new sum. With 300 ml and
        // then 200 ml close together the sum is 500.
        if (pending && distance(pending->first, *stamp) < std::chrono::seconds(30)) {
          pending = std::pair(*stamp, pending->second + *ml);
        } else {
          pending = std::pair(*stamp, *ml);
        }
      }
    }
    if (contains(line, "waste:") || contains(line, "waste :")) {
      for (auto& sample : parseWasteTankEvents(line)) result.wastePresence.push_back(sample);
    }
    if (contains(line, "head1StandardCleanCount") || contains(line, "head2FlashCleanCount")) {
      // A counter line without a stamp borrows the time of the nearest dated line above it; if
      // there is none yet, the counters are skipped.
      const std::optional<Instant> date = stamp ? stamp : lastDated;
      const auto object = firstObject(line);
      // The names are looked for again inside the object, because the first object on the line
      // need not be the one that holds the counters.
      if (date && object &&
          (contains(*object, "head1StandardCleanCount") ||
           contains(*object, "head2FlashCleanCount"))) {
        MaintenanceObservation reading;
        reading.values.head1StandardCleanCount =
            LogFields::integer("head1StandardCleanCount", *object);
        reading.values.head1FlashCleanCount = LogFields::integer("head1FlashCleanCount", *object);
        reading.values.head1DeepCleanCount = LogFields::integer("head1DeepCleanCount", *object);
        reading.values.head2StandardCleanCount =
            LogFields::integer("head2StandardCleanCount", *object);
        reading.values.head2FlashCleanCount = LogFields::integer("head2FlashCleanCount", *object);
        reading.values.head2DeepCleanCount = LogFields::integer("head2DeepCleanCount", *object);
        reading.values.inkPadCleanedAt = LogFields::date("inkPadCleanedAt", *object);
        reading.values.inkPadReplacedAt = LogFields::date("inkPadReplacedAt", *object);
        reading.values.wiperBladeCleanedAt = LogFields::date("wiperBladeCleanedAt", *object);
        reading.values.wiperBladeReplacedAt = LogFields::date("wiperBladeReplacedAt", *object);
        reading.source = MaintenanceSource::studio;
        reading.observedAt = *date;
        if (reading.hasAnyValue()) {
          result.maintenance = preferredMaintenanceObservation(result.maintenance, reading);
          auto sample = MaintenanceCounterSample::fromObservation(reading, std::nullopt);
          // The sum is joined to counters less than 120 s away: at 119 s it is taken, at 120 s
          // not. It stays pending afterwards, so several samples can carry the same sum.
          if (pending && distance(pending->first, *date) < std::chrono::seconds(120)) {
            sample.inkRemainMl = pending->second;
          }
          mergeCounterSamples({sample}, result.counterSamples);
        }
      }
    }
    if (contains(line, "syncToCommonTasks") || contains(line, "deviceHisTasks")) {
      for (const auto object : jobObjects(line)) {
        if (const auto record = parseJobRecord(object)) {
          // The first sighting of an id is stored as it is; later ones are merged into it, in log
          // order.
          const auto [at, added] = jobs.try_emplace(record->taskID, *record);
          if (!added) at->second.merge(*record);
        }
      }
    }
    // Undated lines leave the last known time alone, so a run of them shares the time of the dated
    // line before.
    if (stamp) lastDated = stamp;
  }
  for (auto& [id, record] : jobs) result.jobs.push_back(record);
  sortImportedJobs(result.jobs);
  result.alarms = reference::parseAlarms(text);
  return result;
}

inline NozzleCheckParseResult parseNozzleChecks(std::string_view text, const UUIDSource& newID) {
  NozzleCheckParseResult result;
  NozzleCheckTracker tracker;
  const auto take = [&](NozzleCheckOutcome outcome) {
    if (outcome.event) result.events.push_back(*outcome.event);
    if (outcome.record) upsertCompletedJobs({*outcome.record}, result.jobs);
  };
  const auto event = [&](Instant at, std::string title, std::string detail) {
    result.events.push_back(
        JobEvent{newID(), at, std::move(title), std::move(detail), EventKind::job, {}});
  };
  for (const std::string_view line : lines(text)) {
    if (line.empty()) continue;
    if (!contains(line, "taskNoQueue") && !contains(line, "[calibration-print-") &&
        !contains(line, "=> NozzleInspection")) {
      continue;
    }
    const auto at = parseLogTimestamp(line);
    if (!at) continue;
    if (contains(line, "'step:processEvent',") && contains(line, "taskId: 'taskNoQueue'")) {
      if (const auto action = fieldAfter("action: '", line, "'"))
        take(tracker.handle(*action, *at, newID));
    } else if (contains(line, "[calibration-print-pause]") &&
               contains(line, "'step:firmware-pause'") && contains(line, "status: 'accepted'")) {
      take(tracker.handle("pause", *at, newID));
    } else if (contains(line, "[calibration-print-clean]") && contains(line, "'step:clean'") &&
               contains(line, "status: 'accepted'")) {
      if (auto e = nozzleCleaningEvent(tracker, *at, newID)) result.events.push_back(*e);
    } else if (contains(line, "=> NozzleInspection") && contains(line, "'phase:detect'") &&
               contains(line, "status: 'start'")) {
      event(*at, "Nozzle check inspecting", headInspectionDetail(line));
    } else if (contains(line, "=> NozzleInspection") && contains(line, "'phase:result'") &&
               contains(line, "'step:enter'")) {
      event(*at, "Nozzle check result", headInspectionDetail(line));
    }
  }
  return result;
}

inline StudioLogTextResult parseStudioLogText(std::string_view text, const UUIDSource& newID) {
  return {reference::parseMainLog(text), reference::parseNozzleChecks(text, newID)};
}

// Ids 1, 2, 3, ... so that two readings of one text can be compared.
inline UUIDSource countingIDs() {
  // The count lives behind a shared pointer, so copies of the returned source go on with one count
  // instead of each starting again.
  auto next = std::make_shared<std::uint64_t>(0);
  return [next] {
    UUID id;
    std::uint64_t n = ++*next;
    // Written with the lowest byte last, in bytes 15 down to 8: n = 258 puts 2 in byte 15 and 1 in
    // byte 14.
    for (int i = 15; i >= 8; --i, n >>= 8)
      id.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n);
    return id;
  };
}

}  // namespace tintwell::reference
