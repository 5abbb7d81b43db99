/*
 * Turns activity feed entries into JSON and back, and rewrites an entry's detail text once the
 * name of its job is known. The raw-value functions fix the spelling of the kind that toJSON
 * writes and fromJSON accepts. Renaming works in place on a job entry and leaves alerts alone.
 */
#include "printer/job_event.hpp"

#include "base/unicode_text.hpp"

namespace tintwell {
namespace {

constexpr std::string_view separator = " \u00B7 ";

}  // namespace

std::string_view rawValue(EventKind kind) {
  return kind == EventKind::job ? "job" : "alert";
}

std::optional<EventKind> eventKindFromRawValue(std::string_view text) {
  if (text == "job") return EventKind::job;
  if (text == "alert") return EventKind::alert;
  return std::nullopt;
}

bool JobEvent::applyJobName(const JobNames& jobNames) {
  if (kind != EventKind::job) return false;
  std::string key;
  if (taskID) {
    key = *taskID;
  } else {
    if (detail.empty()) return false;
    // Without a separator, find gives npos and the whole detail becomes the key; "T42 · Started"
    // gives "T42".
    key = detail.substr(0, detail.find(separator));
    if (key.empty()) return false;
  }
  const auto named = jobNames.find(key);
  if (named == jobNames.end() || named->second.empty()) return false;
  // The id is kept even when the detail ends up unchanged, so a false result does not mean an
  // untouched event.
  if (!taskID) taskID = key;
  std::string renamed;
  if (detail == key) {
    renamed = named->second;
  } else if (hasCharacterPrefix(detail, key + std::string(separator))) {
    // Cutting only the key keeps the separator, so "T42 · Started" becomes "Mug" plus " ·
    // Started".
    renamed = named->second + detail.substr(key.size());
  } else {
    // A detail that no longer starts with the id, such as one already renamed, stays as it is.
    return false;
  }
  if (renamed == detail) return false;
  detail = std::move(renamed);
  return true;
}

JobEvent JobEvent::fromJSON(const JSONValue& json, DateCoding coding) {
  const JSONObjectReader reader(json, "job event");
  JobEvent event;
  const auto id = UUID::fromString(reader.requiredString("id"));
  if (!id) reader.fail("id", "is not a UUID");
  event.id = *id;
  event.date = reader.requiredDate("date", coding);
  event.title = reader.requiredString("title");
  event.detail = reader.requiredString("detail");
  if (const auto kind = reader.optionalString("kind")) {
    const auto known = eventKindFromRawValue(*kind);
    if (!known) reader.fail("kind", "is neither \"job\" nor \"alert\"");
    event.kind = *known;
  } else {
    event.kind = event.title == "Alarm" ? EventKind::alert : EventKind::job;
  }
  event.taskID = reader.optionalString("taskID");
  return event;
}

JSONValue JobEvent::toJSON(DateCoding coding) const {
  JSONObjectWriter writer;
  writer.setString("id", id.uuidString());
  writer.setDate("date", date, coding);
  writer.setString("title", title);
  writer.setString("detail", detail);
  writer.setString("kind", std::string(rawValue(kind)));
  writer.setOptionalString("taskID", taskID);
  return std::move(writer).value();
}

}  // namespace tintwell
