/*
 * Turns job events, alarms and cartridge changes into the rows and texts of the activity page. The
 * index functions and mergedFeedItems pick and order records, pageRows lays the chosen filter out
 * as rows, and the describe functions word the record behind a row. Items and rows carry positions
 * into the source lists rather than copies, so they hold only while those lists keep their order
 * and length. A change to a list calls for building the indexes, the feed and the rows again.
 */
#include "views/activity/activity_feed_descriptions.hpp"

#include <algorithm>
#include <string_view>

#include "printer/snapshot_display.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views::activity {

namespace {

QString timestamp(Instant date) {
  return fromUtf8(timestampFormatter().string(date));
}

}  // namespace

// activityFeedFilterFromRawValue compares against these exact strings, so rewording one also
// changes which text is recognised there.
QString rawValue(ActivityFeedFilter filter) {
  switch (filter) {
    case ActivityFeedFilter::all:
      return QStringLiteral("All");
    case ActivityFeedFilter::activity:
      return QStringLiteral("Activity");
    case ActivityFeedFilter::calibration:
      return QStringLiteral("Calibration");
    case ActivityFeedFilter::alerts:
      return QStringLiteral("Alerts");
    case ActivityFeedFilter::cartridges:
      return QStringLiteral("Cartridges");
  }
  // With no default case above, a compiler that checks enum switches can point out a filter added
  // without a text. A value outside the cases yields a null string.
  return {};
}

// Inverts rawValue by trying each entry of activityFeedFilters, so a filter absent from that list
// is never found. The match is exact and case-sensitive: "Alerts" is found, "alerts" gives
// nullopt.
std::optional<ActivityFeedFilter> activityFeedFilterFromRawValue(const QString& text) {
  for (const ActivityFeedFilter filter : activityFeedFilters) {
    if (rawValue(filter) == text) return filter;
  }
  return std::nullopt;
}

QString emptyText(ActivityFeedFilter filter) {
  switch (filter) {
    case ActivityFeedFilter::all:
      return QStringLiteral(
          "Job events, cartridge changes, and alarms appear here in time order from the live "
          "printer or Settings \u2192 Import logs.");
    case ActivityFeedFilter::activity:
      return QStringLiteral(
          "Recent job starts, finishes, pauses, and cancels appear here. Only this feed is "
          "limited; Jobs and cartridge history stay uncapped.");
    case ActivityFeedFilter::calibration:
      return QStringLiteral(
          "Nozzle check steps (start, pause, cleaning, inspection, finish) appear here from the "
          "live printer or Studio logs.");
    case ActivityFeedFilter::alerts:
      return QStringLiteral(
          "Alarms appear here from the live printer or Settings \u2192 Import logs. Titles are "
          "human-readable; history does not expire.");
    case ActivityFeedFilter::cartridges:
      return QStringLiteral(
          "Cartridge replacements appear here from the live printer or Settings \u2192 Import "
          "logs. History is kept with no expiration.");
  }
  return {};
}

// Positions refer to the full `events` list, not to the filtered one: if only the first and third
// of three events are of kind job, the result is {0, 2}.
std::vector<std::size_t> jobEventIndexes(const std::vector<JobEvent>& events) {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == EventKind::job) indexes.push_back(i);
  }
  return indexes;
}

// A subset of jobEventIndexes, told apart only by how the title begins. The prefix is
// case-sensitive, so events titled differently drop out of the calibration page.
std::vector<std::size_t> calibrationEventIndexes(const std::vector<JobEvent>& events) {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == EventKind::job && events[i].title.starts_with("Nozzle check")) {
      indexes.push_back(i);
    }
  }
  return indexes;
}

std::vector<ActivityFeedItem> mergedFeedItems(const std::vector<JobEvent>& events,
                                              const std::vector<AlarmRecord>& alarms,
                                              const std::vector<CartridgeChangeRecord>& changes) {
  std::vector<ActivityFeedItem> items;
  // An upper bound, since events of other kinds are skipped below.
  items.reserve(events.size() + alarms.size() + changes.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != EventKind::job) continue;
    // The prefix keeps ids distinct across the three kinds even when two records share an id, and
    // it takes part in the tie-break of the sort.
    items.push_back({FeedItemKind::job, i, "job-" + events[i].id.uuidString(), events[i].date});
  }
  for (std::size_t i = 0; i < alarms.size(); ++i) {
    items.push_back({FeedItemKind::alarm, i, "alarm-" + alarms[i].id, alarms[i].date});
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    items.push_back({FeedItemKind::cartridge, i, "cartridge-" + changes[i].id, changes[i].date});
  }
  // Stable, so that items equal in date and id keep the order they were listed in.
  std::stable_sort(items.begin(), items.end(),
                   [](const ActivityFeedItem& a, const ActivityFeedItem& b) {
                     // Newest first. On equal dates the larger id wins, so "job-" items precede
                     // "cartridge-" items, which precede "alarm-" items.
                     if (a.date != b.date) return a.date > b.date;
                     return a.id > b.id;
                   });
  return items;
}

std::vector<PageRow> pageRows(ActivityFeedFilter filter, const PageContent& content) {
  std::vector<PageRow> rows;
  // Each block starts `blockSpacing` below the one before it; rows inside a block are
  // `rowSpacing` apart.
  const auto block = [&rows](PageRowKind kind, std::size_t index = 0) {
    rows.push_back({kind, index, blockSpacing});
  };
  const auto next = [&rows](PageRowKind kind, std::size_t index) {
    rows.push_back({kind, index, rowSpacing});
  };
  // Rows keep the given record positions: indexes {2, 5} make a block row for record 2 and a
  // following row for record 5.
  const auto list = [&](PageRowKind kind, const std::vector<std::size_t>& indexes) {
    if (indexes.empty()) {
      block(PageRowKind::emptyText);
      return;
    }
    block(kind, indexes.front());
    for (std::size_t i = 1; i < indexes.size(); ++i) next(kind, indexes[i]);
  };
  // Used where the whole list is shown, so rows simply number the records: a count of 3 gives
  // indexes 0, 1 and 2.
  const auto counted = [&](PageRowKind kind, std::size_t count) {
    if (count == 0) {
      block(PageRowKind::emptyText);
      return;
    }
    // reserve takes a total, and the active alarm group may already be in `rows`.
    rows.reserve(rows.size() + count);
    block(kind, 0);
    for (std::size_t i = 1; i < count; ++i) next(kind, i);
  };
  const auto activeGroup = [&] {
    if (content.activeAlarmCount == 0) return;
    block(PageRowKind::activeHeading);
    // Starts at 0, unlike the loops above, because the heading has already opened the block.
    for (std::size_t i = 0; i < content.activeAlarmCount; ++i) next(PageRowKind::activeAlarm, i);
  };

  switch (filter) {
    case ActivityFeedFilter::all:
      // Comes before the empty check, so active alarms show even when the feed has no items.
      activeGroup();
      if (content.feed.empty()) {
        block(PageRowKind::emptyText);
      } else {
        // The extra one is for the notification line.
        rows.reserve(rows.size() + content.feed.size() + 1);
        for (std::size_t i = 0; i < content.feed.size(); ++i) {
          const ActivityFeedItem& item = content.feed[i];
          // Any kind other than job or alarm ends up as a change row, so a new feed kind needs its
          // own branch here.
          const PageRowKind kind = item.kind == FeedItemKind::job     ? PageRowKind::event
                                   : item.kind == FeedItemKind::alarm ? PageRowKind::alarm
                                                                      : PageRowKind::change;
          // `item.index` is the place in the record's own list, which `kind` selects; `i` is only
          // the place in the merged feed and decides the spacing.
          rows.push_back({kind, item.index, i == 0 ? blockSpacing : rowSpacing});
        }
      }
      block(PageRowKind::notificationLine);
      break;
    case ActivityFeedFilter::activity:
      list(PageRowKind::event, content.jobEvents);
      break;
    case ActivityFeedFilter::calibration:
      list(PageRowKind::event, content.calibrationEvents);
      break;
    case ActivityFeedFilter::alerts:
      activeGroup();
      counted(PageRowKind::alarm, content.alarmCount);
      block(PageRowKind::notificationLine);
      break;
    case ActivityFeedFilter::cartridges:
      counted(PageRowKind::change, content.changeCount);
      break;
  }
  return rows;
}

// The values are matched to the fields by position, here and in the functions below, so reordering
// the fields of FeedRowDescription would silently swap texts or colours of the same type.
FeedRowDescription describeEvent(const JobEvent& event) {
  return {fromUtf8(event.title), ColorRole::primaryText,   fromUtf8(event.detail),
          timestamp(event.date), ColorRole::secondaryText, false};
}

FeedRowDescription describeAlarm(const AlarmRecord& alarm) {
  return {fromUtf8(alarmDisplayTitle(alarm.code, alarm.message, alarm.title)),
          ColorRole::critical,
          fromUtf8(alarmSummaryLine(alarm.code, alarm.level, alarm.message, alarm.title)),
          timestamp(alarm.date),
          ColorRole::secondaryText,
          false};
}

FeedRowDescription describeChange(const CartridgeChangeRecord& change) {
  return {fromUtf8(change.displayName) + QStringLiteral(" replaced"),
          ColorRole::primaryText,
          fromUtf8(change.changeSummary()),
          timestamp(change.date),
          ColorRole::secondaryText,
          false};
}

// Differs from describeAlarm in passing no stored title, in showing "Active" in the warning colour
// where the others put a time, and in setting the final flag.
FeedRowDescription describeActiveAlarm(const PrinterAlarm& alarm) {
  return {fromUtf8(alarmDisplayTitle(alarm.code, alarm.message, std::nullopt)),
          ColorRole::critical,
          fromUtf8(alarmSummaryLine(alarm.code, alarm.level, alarm.message, std::nullopt)),
          QStringLiteral("Active"),
          ColorRole::warning,
          true};
}

NotificationLineDescription notificationLine(bool allowed) {
  NotificationLineDescription line;
  line.symbol = allowed ? QStringLiteral("bell") : QStringLiteral("bell.slash");
  line.symbolRole = allowed ? ColorRole::good : ColorRole::secondaryText;
  line.text = allowed ? QStringLiteral("System notifications allowed")
                      : QStringLiteral("System notifications are off");
  // The allow action is offered only while notifications are off; the footnote is the same in both
  // states.
  line.showsAllow = !allowed;
  line.footnote = QStringLiteral("Monitoring continues while Tintwell is running.");
  return line;
}

}  // namespace tintwell::views::activity
