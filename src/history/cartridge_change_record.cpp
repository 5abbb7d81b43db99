/*
 * Builds, orders, merges and stores the records of cartridge and waste tank replacements. A
 * record's id decides whether an incoming record is new or another sighting of a stored one: a
 * match fills gaps in the stored record, anything else is appended. Both the single and the batch
 * upsert leave the list newest first. The batch runs its first record through the single upsert,
 * which sorts the list, and hands that list to an indexed merger for the rest. The JSON functions
 * at the end convert the records, the known serials and the refill resets.
 */
#include "history/cartridge_change_record.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "base/json_coding.hpp"
#include "base/local_date.hpp"
#include "base/unicode_text.hpp"

namespace tintwell {

// These words are also the "kind" values in stored JSON, so a change here must be matched in
// cartridgeChangeKindFromText or stored records stop loading.
std::string_view cartridgeChangeKindText(CartridgeChangeKind kind) {
  switch (kind) {
    case CartridgeChangeKind::ink:
      return "ink";
    case CartridgeChangeKind::moist:
      return "moist";
    case CartridgeChangeKind::waste:
      return "waste";
  }
  return "ink";
}

std::optional<CartridgeChangeKind> cartridgeChangeKindFromText(std::string_view text) {
  if (text == "ink") return CartridgeChangeKind::ink;
  if (text == "moist") return CartridgeChangeKind::moist;
  if (text == "waste") return CartridgeChangeKind::waste;
  return std::nullopt;
}

namespace {

// Counts characters rather than bytes, so a multi-byte character is never cut. Ten characters or
// fewer pass unchanged; "ABCDEFGHIJK" becomes "…BCDEFGHIJK".
std::string shortSerial(std::string_view serial) {
  std::size_t count = characterCount(serial);
  if (count <= 10) return std::string(serial);
  return "…" + std::string(suffixCharacters(serial, 10));
}

}  // namespace

std::string CartridgeChangeRecord::changeSummary() const {
  // A waste record carries the made-up serials "full" and "installed-…", which would tell the
  // reader nothing, so the text is fixed.
  if (kind == CartridgeChangeKind::waste) return "Full → removed → installed";
  return shortSerial(oldSerial) + " → " + shortSerial(newSerial);
}

std::string dayKeyString(Instant date) {
  static const LocalDateFormat format("yyyy-MM-dd");
  return format.string(date);
}

std::string wasteTankInstallSerial(Instant date) {
  static const LocalDateFormat format("'installed-'HHmmss");
  return format.string(date);
}

// Only the local day enters the id, so the same serial seen in the same slot twice in one day
// gives one id. The 12 extra bytes hold the two bars and the ten-character day.
std::string cartridgeChangeId(std::string_view colorKey, std::string_view newSerial, Instant date) {
  std::string id;
  id.reserve(colorKey.size() + newSerial.size() + 12);
  id.append(colorKey);
  id.push_back('|');
  id.append(newSerial);
  id.push_back('|');
  id.append(dayKeyString(date));
  return id;
}

CartridgeChangeRecord wasteTankChangeRecord(Instant installedAt) {
  CartridgeChangeRecord r;
  r.newSerial = wasteTankInstallSerial(installedAt);
  // Needs newSerial to be set already. An install at 14:05:09 gets an id starting
  // "waste|installed-140509|", so two installs on one day stay apart unless they fall in the same
  // second.
  r.id = cartridgeChangeId("waste", r.newSerial, installedAt);
  r.date = installedAt;
  r.kind = CartridgeChangeKind::waste;
  r.displayName = "Waste ink cartridge";
  r.colorKey = "waste";
  r.oldSerial = "full";
  return r;
}

bool cartridgeChangeSortsBefore(const CartridgeChangeRecord& a, const CartridgeChangeRecord& b) {
  if (a.date != b.date) return a.date > b.date;
  return a.id > b.id;
}

void sortCartridgeChanges(std::vector<CartridgeChangeRecord>& list) {
  std::stable_sort(list.begin(), list.end(), cartridgeChangeSortsBefore);
}

namespace {

// Folds an incoming record into the stored one with the same id; returns whether the stored
// date moved (only ever earlier).
bool fillFrom(CartridgeChangeRecord& stored, const CartridgeChangeRecord& incoming) {
  // The earliest sighting wins as the date. The other fields are only filled where the stored
  // record has nothing; a stored amount of 0 ml counts as known and is kept.
  bool moved = incoming.date < stored.date;
  if (moved) stored.date = incoming.date;
  if (stored.oldSerial.empty() && !incoming.oldSerial.empty())
    stored.oldSerial = incoming.oldSerial;
  if (!stored.oldRemainMl) stored.oldRemainMl = incoming.oldRemainMl;
  if (!stored.newRemainMl) stored.newRemainMl = incoming.newRemainMl;
  if (stored.displayName.empty()) stored.displayName = incoming.displayName;
  return moved;
}

}  // namespace

bool upsertCartridgeChange(const CartridgeChangeRecord& incoming,
                           std::vector<CartridgeChangeRecord>& list) {
  // If several stored records share the id, only the first in list order is updated.
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const CartridgeChangeRecord& r) { return r.id == incoming.id; });
  if (found != list.end()) {
    fillFrom(*found, incoming);
    // The merge may have moved the date earlier, which places the record further down the list.
    sortCartridgeChanges(list);
    return false;
  }
  list.push_back(incoming);
  sortCartridgeChanges(list);
  return true;
}

namespace {

// A batch merge with the result of merging one record at a time and sorting after each.
// The list order is (date, id, rank): stored records are ranked by their place, appended ones
// after every other. A merge can only move a record's date earlier; the re-sort then puts it
// ahead of the records it now ties with (they all came after it), so it takes a rank below
// every rank given so far.
class CartridgeChangeMerger {
 public:
  // The records must arrive in list order, because each one's position becomes its rank.
  explicit CartridgeChangeMerger(std::vector<CartridgeChangeRecord>&& sorted) {
    entries_.reserve(sorted.size());
    for (auto& r : sorted) add(std::move(r));
  }

  bool merge(const CartridgeChangeRecord& incoming) {
    auto found = byId_.find(incoming.id);
    if (found == byId_.end() || found->second.empty()) {
      add(incoming);
      return true;
    }
    auto& sameId = found->second;
    // The set is in list order, so its first index is the record a front-to-back search of the
    // sorted list would find.
    std::size_t index = *sameId.begin();
    // Take the entry out of its ordered set before its date changes, then put it back.
    sameId.erase(sameId.begin());
    // Moved records get -1, then -2 and so on, so the latest one moved goes first among records
    // with equal date and id.
    if (fillFrom(entries_[index].record, incoming)) entries_[index].rank = lowRank_--;
    sameId.insert(index);
    return false;
  }

  // Sorts indices and moves the records out only afterwards, since the comparison reads them.
  // Ranks are unique, so no two entries tie and a plain sort gives one definite order. The merger
  // is used up after this call.
  std::vector<CartridgeChangeRecord> finish() && {
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), ListOrder{&entries_});
    std::vector<CartridgeChangeRecord> list;
    list.reserve(order.size());
    for (auto i : order) list.push_back(std::move(entries_[i].record));
    return list;
  }

 private:
  struct Entry {
    CartridgeChangeRecord record;
    std::int64_t rank;
  };
  struct ListOrder {
    // Points at the merger's own vector object, so it stays valid when the vector grows, but a
    // copied or moved merger would hold sets that still refer to the old one.
    const std::vector<Entry>* entries;
    bool operator()(std::size_t a, std::size_t b) const {
      const auto& x = (*entries)[a];
      const auto& y = (*entries)[b];
      if (x.record.date != y.record.date) return x.record.date > y.record.date;
      if (x.record.id != y.record.id) return x.record.id > y.record.id;
      return x.rank < y.rank;
    }
  };

  // The entry goes into entries_ before its index goes into the set, because the set's ordering
  // looks the record up there. The id is read from the stored entry, as the parameter has been
  // moved from.
  void add(CartridgeChangeRecord record) {
    std::size_t index = entries_.size();
    entries_.push_back({std::move(record), highRank_++});
    byId_.try_emplace(entries_[index].record.id, ListOrder{&entries_}).first->second.insert(index);
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::set<std::size_t, ListOrder>> byId_;
  // Appended records count up from 0 and moved ones count down from -1, so the two ranges never
  // meet.
  std::int64_t highRank_ = 0;
  std::int64_t lowRank_ = -1;
};

}  // namespace

CartridgeChangeUpsertStats upsertCartridgeChanges(
    const std::vector<CartridgeChangeRecord>& incoming, std::vector<CartridgeChangeRecord>& list) {
  CartridgeChangeUpsertStats stats;
  if (incoming.empty()) return stats;
  // The first record goes the plain way, so a stored list out of order is searched as it came.
  (upsertCartridgeChange(incoming.front(), list) ? stats.added : stats.updated) += 1;
  if (incoming.size() == 1) return stats;

  // The list is in order here, as the merger requires, because the single upsert sorts it on both
  // of its paths.
  CartridgeChangeMerger merger(std::move(list));
  for (std::size_t i = 1; i < incoming.size(); ++i) {
    (merger.merge(incoming[i]) ? stats.added : stats.updated) += 1;
  }
  list = std::move(merger).finish();
  return stats;
}

JSONValue CartridgeChangeRecord::toJSON(DateCoding coding) const {
  const CartridgeChangeRecord& record = *this;
  JSONValue::Object o = {
      {"id", JSONValue::string(record.id)},
      {"date", dateJSON(record.date, coding)},
      {"kind", JSONValue::string(std::string(cartridgeChangeKindText(record.kind)))},
      {"displayName", JSONValue::string(record.displayName)},
      {"colorKey", JSONValue::string(record.colorKey)},
      {"oldSerial", JSONValue::string(record.oldSerial)},
      {"newSerial", JSONValue::string(record.newSerial)},
  };
  // An unknown amount leaves its key out, which keeps it distinct from a known 0 ml.
  if (record.oldRemainMl) o.emplace("oldRemainMl", JSONValue::number(*record.oldRemainMl));
  if (record.newRemainMl) o.emplace("newRemainMl", JSONValue::number(*record.newRemainMl));
  return JSONValue::object(std::move(o));
}

CartridgeChangeRecord CartridgeChangeRecord::fromJSON(const JSONValue& value, DateCoding coding) {
  JSONObjectReader in(value, "cartridge change record");
  CartridgeChangeRecord r;
  r.id = in.requiredString("id");
  r.date = in.requiredDate("date", coding);
  std::string kind = in.requiredString("kind");
  auto parsed = cartridgeChangeKindFromText(kind);
  // An unknown kind ends the read here with an error, so parsed holds a value when it is
  // dereferenced below.
  if (!parsed) in.fail("kind", "is not one of ink, moist, waste");
  r.kind = *parsed;
  r.displayName = in.requiredString("displayName");
  r.colorKey = in.requiredString("colorKey");
  r.oldSerial = in.requiredString("oldSerial");
  r.newSerial = in.requiredString("newSerial");
  r.oldRemainMl = in.optionalDouble("oldRemainMl");
  r.newRemainMl = in.optionalDouble("newRemainMl");
  return r;
}

JSONValue KnownCartridgeSerial::toJSON() const {
  const KnownCartridgeSerial& value = *this;
  JSONValue::Object o = {{"serial", JSONValue::string(value.serial)}};
  if (value.remainMl) o.emplace("remainMl", JSONValue::number(*value.remainMl));
  return JSONValue::object(std::move(o));
}

KnownCartridgeSerial KnownCartridgeSerial::fromJSON(const JSONValue& value) {
  JSONObjectReader in(value, "known cartridge serial");
  // Braced initializers run left to right, so the serial is read before the amount.
  return {in.requiredString("serial"), in.optionalDouble("remainMl")};
}

JSONValue CartridgeRefillReset::toJSON(DateCoding coding) const {
  const CartridgeRefillReset& value = *this;
  return JSONValue::object({
      {"tankKey", JSONValue::string(value.tankKey)},
      {"date", dateJSON(value.date, coding)},
      {"startingMl", JSONValue::number(value.startingMl)},
  });
}

CartridgeRefillReset CartridgeRefillReset::fromJSON(const JSONValue& value, DateCoding coding) {
  JSONObjectReader in(value, "cartridge refill reset");
  CartridgeRefillReset r;
  r.tankKey = in.requiredString("tankKey");
  r.date = in.requiredDate("date", coding);
  // Unlike the remaining amounts of a change record, the starting amount must be present, since a
  // reset has no meaning without it.
  r.startingMl = in.number("startingMl", in.required("startingMl"));
  return r;
}

}  // namespace tintwell
