#include "history/alarm_record.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "base/json_coding.hpp"
#include "base/local_date.hpp"
#include "base/unicode_text.hpp"
#include "history/time_window.hpp"

namespace tintwell {

namespace {

constexpr auto kSameAlarmWindow = std::chrono::seconds(3);

bool hasSpace(std::string_view text) {
  return text.find(' ') != std::string_view::npos;
}

// A long message (more than 17 characters with a space) reads as a sentence of its own.
bool isLongMessage(std::string_view message) {
  return hasSpace(message) && characterCount(message) > 17;
}

// Whether `text` holds `part`, ignoring letter case (Unicode case folding).
bool containsIgnoringCase(std::string_view text, std::string_view part) {
  if (isASCII(text) && isASCII(part))
    return lowercased(text).find(lowercased(part)) != std::string::npos;
  auto folded = [](std::string_view s) {
    auto u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.foldCase();
    return u;
  };
  return folded(text).indexOf(folded(part)) >= 0;
}

void fillEmpty(std::string& stored, const std::string& incoming) {
  if (stored.empty() && !incoming.empty()) stored = incoming;
}

void fillFrom(AlarmRecord& stored, const AlarmRecord& incoming) {
  fillEmpty(stored.level, incoming.level);
  fillEmpty(stored.message, incoming.message);
  fillEmpty(stored.title, incoming.title);
}

}  // namespace

AlarmRecord AlarmRecord::make(Instant date, std::string code, std::string level,
                              std::string message, std::string title) {
  AlarmRecord r;
  r.id = alarmId(code, message, date);
  r.date = date;
  r.code = std::move(code);
  r.level = std::move(level);
  r.message = std::move(message);
  r.title = std::move(title);
  return r;
}

const std::map<std::string, std::string, std::less<>>& alarmMessages() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"5005", "Motion axis reset failure"},
      {"5027", "Waste ink cartridge full"},
      {"5028", "Waste ink cartridge not in place"},
      {"5030", "Failed to move the print platform"},
      {"5043", "PD flow control error during processing"},
      {"5105", "Insufficient UV White ink"},
      {"5107", "Insufficient ink"},
      {"5108", "Insufficient ink"},
      {"5110", "Insufficient ink"},
      {"5117", "Low UV White ink"},
      {"5126", "Low moisturizing liquid level"},
      {"5127", "Low moisturizing liquid level"},
      {"5128", "Moisturizing liquid cartridge not in place"},
      {"5129", "Moisturizing liquid cartridge not in place"},
      {"5135", "UV White ink cartridge not in place"},
      {"5136", "Ink cartridge not in place"},
      {"5137", "Ink cartridge not in place"},
      {"5138", "Ink cartridge not in place"},
      {"5140", "Ink cartridge not in place"},
  };
  return table;
}

std::optional<std::string> alarmMessage(std::string_view code) {
  const auto& table = alarmMessages();
  auto it = table.find(trimmed(code));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::string alarmTimestampString(Instant date) {
  static const LocalDateFormat format("yyyy-MM-dd'T'HH:mm:ss.SSS");
  return format.string(date);
}

std::string alarmId(std::string_view code, std::string_view message, Instant date) {
  std::string id;
  id.reserve(code.size() + message.size() + 25);
  id.append(code);
  id.push_back('|');
  id.append(message);
  id.push_back('|');
  id.append(alarmTimestampString(date));
  return id;
}

std::string alarmDisplayTitle(std::string_view code, std::string_view message,
                              std::optional<std::string_view> title) {
  const std::string m = trimmed(message);
  const std::string t = title ? trimmed(*title) : std::string();
  const bool longMessage = isLongMessage(m);

  std::string base;
  if (!t.empty()) {
    base = t;
  } else if (longMessage) {
    return m;
  } else if (auto known = alarmMessage(code)) {
    base = *known;
  } else if (!m.empty()) {
    return m;
  } else if (!code.empty()) {
    return "Alarm " + std::string(code);
  } else {
    return "Alarm";
  }

  if (m.empty() || longMessage || containsIgnoringCase(base, m)) return base;
  return base + " · " + m;
}

std::string alarmSummaryLine(std::string_view code, std::string_view level,
                             std::string_view /*message*/,
                             std::optional<std::string_view> /*title*/) {
  std::string line;
  if (!level.empty()) line = uppercased(level);
  if (!code.empty()) {
    if (!line.empty()) line += " · ";
    line.append(code);
  }
  return line.empty() ? std::string("Alarm") : line;
}

bool alarmSortsBefore(const AlarmRecord& a, const AlarmRecord& b) {
  if (a.date != b.date) return a.date > b.date;
  return a.id > b.id;
}

void sortAlarms(std::vector<AlarmRecord>& list) {
  std::stable_sort(list.begin(), list.end(), alarmSortsBefore);
}

namespace {

// Keeps the list in order after one change: a list that was in order takes an appended record
// by insertion (after its equals, as a stable sort would place it); any other list is sorted.
void restoreOrder(std::vector<AlarmRecord>& list, bool wasSorted, bool appended) {
  if (wasSorted && appended) {
    AlarmRecord last = std::move(list.back());
    list.pop_back();
    auto at = std::upper_bound(list.begin(), list.end(), last, alarmSortsBefore);
    list.insert(at, std::move(last));
  } else if (!wasSorted) {
    sortAlarms(list);
  }
}

}  // namespace

std::optional<std::size_t> matchingAlarm(const AlarmRecord& incoming,
                                         const std::vector<AlarmRecord>& list) {
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const AlarmRecord& r) { return r.id == incoming.id; });
  if (found == list.end()) {
    found = std::find_if(list.begin(), list.end(), [&](const AlarmRecord& r) {
      return r.code == incoming.code && withinAtMost(r.date, incoming.date, kSameAlarmWindow);
    });
  }
  if (found == list.end()) return std::nullopt;
  return static_cast<std::size_t>(found - list.begin());
}

bool upsertAlarm(const AlarmRecord& incoming, std::vector<AlarmRecord>& list) {
  const bool wasSorted = std::is_sorted(list.begin(), list.end(), alarmSortsBefore);
  if (const auto match = matchingAlarm(incoming, list)) {
    // id, date and code never change, so the order holds
    fillFrom(list[*match], incoming);
    restoreOrder(list, wasSorted, false);
    return false;
  }
  list.push_back(incoming);
  restoreOrder(list, wasSorted, true);
  return true;
}

namespace {

// A batch merge with the result of merging one record at a time, without a scan and a sort
// per record. Merges never change a stored record's id, date or code, so the list order is
// fixed by (date, id, arrival): stored records keep their place, appended ones come after their
// equals. Records are found through an index by id and one by code ordered like the list.
class AlarmMerger {
 public:
  explicit AlarmMerger(std::vector<AlarmRecord>&& sorted) {
    entries_.reserve(sorted.size());
    for (auto& r : sorted) add(std::move(r));
  }

  bool merge(const AlarmRecord& incoming) {
    if (auto it = firstById_.find(incoming.id); it != firstById_.end()) {
      fillFrom(entries_[it->second].record, incoming);
      return false;
    }
    if (auto codes = byCode_.find(incoming.code); codes != byCode_.end()) {
      // The first record in list order dated at or before date + 3 s; it matches when it is
      // also at or after date - 3 s, and no later record of the code can then match.
      auto& set = codes->second;
      auto it = set.lower_bound(DateProbe{incoming.date + kSameAlarmWindow});
      if (it != set.end() &&
          withinAtMost(entries_[*it].record.date, incoming.date, kSameAlarmWindow)) {
        fillFrom(entries_[*it].record, incoming);
        return false;
      }
    }
    add(incoming);
    return true;
  }

  std::vector<AlarmRecord> finish() && {
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), ListOrder{&entries_});
    std::vector<AlarmRecord> list;
    list.reserve(order.size());
    for (auto i : order) list.push_back(std::move(entries_[i].record));
    return list;
  }

 private:
  struct Entry {
    AlarmRecord record;
  };
  struct DateProbe {
    Instant date;
  };
  // List order of entry indices; an index is also the arrival order.
  struct ListOrder {
    using is_transparent = void;
    const std::vector<Entry>* entries;
    bool operator()(std::size_t a, std::size_t b) const {
      const auto& x = (*entries)[a].record;
      const auto& y = (*entries)[b].record;
      if (x.date != y.date) return x.date > y.date;
      if (x.id != y.id) return x.id > y.id;
      return a < b;
    }
    bool operator()(std::size_t a, DateProbe p) const { return (*entries)[a].record.date > p.date; }
    bool operator()(DateProbe p, std::size_t b) const { return p.date > (*entries)[b].record.date; }
  };

  void add(AlarmRecord record) {
    std::size_t index = entries_.size();
    entries_.push_back({std::move(record)});
    const AlarmRecord& r = entries_[index].record;
    ListOrder order{&entries_};
    auto [it, inserted] = firstById_.try_emplace(r.id, index);
    if (!inserted && order(index, it->second)) it->second = index;
    byCode_.try_emplace(r.code, order).first->second.insert(index);
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> firstById_;
  std::unordered_map<std::string, std::set<std::size_t, ListOrder>> byCode_;
};

}  // namespace

AlarmUpsertStats upsertAlarms(const std::vector<AlarmRecord>& incoming,
                              std::vector<AlarmRecord>& list) {
  AlarmUpsertStats stats;
  if (incoming.empty()) return stats;
  // The first record goes the plain way: a stored list that is out of order is searched in the
  // order it came in, and is in order afterwards.
  (upsertAlarm(incoming.front(), list) ? stats.added : stats.updated) += 1;
  if (incoming.size() == 1) return stats;

  AlarmMerger merger(std::move(list));
  for (std::size_t i = 1; i < incoming.size(); ++i) {
    (merger.merge(incoming[i]) ? stats.added : stats.updated) += 1;
  }
  list = std::move(merger).finish();
  return stats;
}

JSONValue AlarmRecord::toJSON(DateCoding coding) const {
  const AlarmRecord& record = *this;
  return JSONValue::object({
      {"id", JSONValue::string(record.id)},
      {"date", dateJSON(record.date, coding)},
      {"code", JSONValue::string(record.code)},
      {"level", JSONValue::string(record.level)},
      {"message", JSONValue::string(record.message)},
      {"title", JSONValue::string(record.title)},
  });
}

AlarmRecord AlarmRecord::fromJSON(const JSONValue& value, DateCoding coding) {
  JSONObjectReader in(value, "alarm record");
  AlarmRecord r;
  r.date = in.requiredDate("date", coding);
  r.code = in.requiredString("code");
  r.level = in.requiredString("level");
  r.message = in.requiredString("message");
  r.title = in.optionalString("title").value_or(std::string());
  auto id = in.optionalString("id");
  // Every id made by the rule holds the "T" of its time stamp; anything else is rebuilt.
  r.id = id && id->find('T') != std::string::npos ? std::move(*id)
                                                  : alarmId(r.code, r.message, r.date);
  return r;
}

}  // namespace tintwell
