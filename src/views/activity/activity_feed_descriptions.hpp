#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/instant.hpp"
#include "history/alarm_record.hpp"
#include "history/cartridge_change_record.hpp"
#include "printer/job_event.hpp"
#include "printer/printer_snapshot.hpp"
#include "views/kit/color_role.hpp"

namespace tintwell::views::activity {

// The segments above the feed; the raw value is also the label.
enum class ActivityFeedFilter { all, activity, calibration, alerts, cartridges };

inline constexpr std::array<ActivityFeedFilter, 5> activityFeedFilters{
    ActivityFeedFilter::all, ActivityFeedFilter::activity, ActivityFeedFilter::calibration,
    ActivityFeedFilter::alerts, ActivityFeedFilter::cartridges};

QString rawValue(ActivityFeedFilter filter);
// Exact match of a raw value; anything else gives nothing.
std::optional<ActivityFeedFilter> activityFeedFilterFromRawValue(const QString& text);

// The text shown when the filter's list is empty.
QString emptyText(ActivityFeedFilter filter);

enum class FeedItemKind { job, alarm, cartridge };

// One entry of the merged feed: which list it comes from, its place there, its id and date.
struct ActivityFeedItem {
  FeedItemKind kind = FeedItemKind::job;
  std::size_t index = 0;
  std::string id;  // "job-" + upper-case UUID, "alarm-" + id, "cartridge-" + id
  Instant date{};
  bool operator==(const ActivityFeedItem&) const = default;
};

// The positions of the events of kind job, in their order.
std::vector<std::size_t> jobEventIndexes(const std::vector<JobEvent>& events);
// The job events whose title begins with "Nozzle check" (that case only), in their order.
std::vector<std::size_t> calibrationEventIndexes(const std::vector<JobEvent>& events);

// Every job event, alarm and change in one list: later dates first, equal dates by greater id
// (plain text order). Nothing is left out.
std::vector<ActivityFeedItem> mergedFeedItems(const std::vector<JobEvent>& events,
                                              const std::vector<AlarmRecord>& alarms,
                                              const std::vector<CartridgeChangeRecord>& changes);

// One line of the page below the filter.
enum class PageRowKind {
  activeHeading,  // "Active now"
  activeAlarm,    // index into the snapshot's alarms
  event,          // index into the model's events
  alarm,          // index into the alarm history
  change,         // index into the cartridge changes
  emptyText,
  notificationLine,
};

struct PageRow {
  PageRowKind kind = PageRowKind::emptyText;
  std::size_t index = 0;
  int gapBefore = 0;  // pixels above the row
  bool operator==(const PageRow&) const = default;
};

// What the page lists, as positions into the model's lists.
struct PageContent {
  const std::vector<ActivityFeedItem>& feed;
  const std::vector<std::size_t>& jobEvents;
  const std::vector<std::size_t>& calibrationEvents;
  std::size_t alarmCount = 0;
  std::size_t changeCount = 0;
  std::size_t activeAlarmCount = 0;
};

inline constexpr int blockSpacing = 16;
inline constexpr int rowSpacing = 8;

// The rows of one filter, top to bottom.
std::vector<PageRow> pageRows(ActivityFeedFilter filter, const PageContent& content);

// A title, an optional second line and a text at the trailing edge.
struct FeedRowDescription {
  QString title;
  ColorRole titleRole = ColorRole::primaryText;
  QString detail;  // left out when empty
  QString trailing;
  ColorRole trailingRole = ColorRole::secondaryText;
  bool trailingSemibold = false;
  bool operator==(const FeedRowDescription&) const = default;
};

FeedRowDescription describeEvent(const JobEvent& event);
FeedRowDescription describeAlarm(const AlarmRecord& alarm);
FeedRowDescription describeChange(const CartridgeChangeRecord& change);
FeedRowDescription describeActiveAlarm(const PrinterAlarm& alarm);

inline const QString activeNowSymbol = QStringLiteral("exclamationmark.triangle.fill");
inline const QString activeNowTitle = QStringLiteral("Active now");

// Whether system notifications are allowed, and the button that asks for them.
struct NotificationLineDescription {
  QString symbol;
  ColorRole symbolRole = ColorRole::secondaryText;
  QString text;
  bool showsAllow = false;
  QString footnote;
  bool operator==(const NotificationLineDescription&) const = default;
};

NotificationLineDescription notificationLine(bool allowed);

}  // namespace tintwell::views::activity
