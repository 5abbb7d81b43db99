// PrinterStateMachine: ink cartridges, moisturizing-fluid tanks and print heads, and the naming
// of cartridges.

#include <algorithm>
#include <utility>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "history/ink_catalogue.hpp"
#include "history/ink_keys.hpp"
#include "printer/printer_state_machine.hpp"
#include "printer/printer_state_machine_internal.hpp"
#include "printer/snapshot_display.hpp"

namespace tintwell {

using namespace state_machine_detail;

namespace {

// Turns the printer's JSON about ink cartridges, fluid tanks and print heads into stores keyed by
// position, and rebuilds the matching snapshot lists from those stores. A replacing poll that
// carries a list empties its store first; other messages merge, so a member they leave out keeps
// its earlier value. The upsert methods touch the store alone, and a rebuild has to follow before
// the snapshot shows the change. A cartridge's name comes from the printer's own report if there
// is one, then from the ink code in its serial, then from the dual-head UV layout, and last from a
// placeholder naming the slot.
std::string defaultCartridgeName(std::int64_t road, std::int64_t slot) {
  return "Ink path " + formatInteger(road) + " slot " + formatInteger(slot);
}

// The separator keeps positions apart: path 1 slot 11 is "1_11" and path 11 slot 1 is "11_1".
// Storing an entry and looking up a carried name both go through here, so the two forms cannot
// drift apart.
std::string cartridgeKey(std::int64_t road, std::int64_t slot) {
  return formatInteger(road) + "_" + formatInteger(slot);
}

}  // namespace

// Skips six characters and reads the next two: the first picks the family, the second the ink
// within it. Path and slot matter just for the placeholder name of a serial too short to hold the
// code.
InkIdentity inkIdentity(std::string_view serial, std::int64_t road, std::int64_t slot) {
  if (characterCount(serial) < 8) return {InkFamily::unknown, defaultCartridgeName(road, slot)};
  const std::string_view code = dropFirstCharacters(serial, 6);
  const std::string_view x = prefixCharacters(code, 1);
  const std::string_view y = prefixCharacters(dropFirstCharacters(code, 1), 1);
  if (x == "U") {
    if (const auto name = inkName(uvInkNames, y)) return {InkFamily::uv, std::string(*name)};
    // The plain UV table is asked first, so a character found in both tables counts as plain UV.
    if (const auto name = inkName(uvSpecialtyInkNames, y))
      return {InkFamily::specialtyUV, std::string(*name)};
    // An unlisted character after "U" still yields a family: if neither table knows "Z", the
    // result is specialty UV with the name "UV Z".
    return {InkFamily::specialtyUV, "UV " + std::string(y)};
  }
  if (x == "D") {
    if (const auto name = inkName(dtInkNames, y)) return {InkFamily::dtFabric, std::string(*name)};
    return {InkFamily::dtFabric, "DT " + std::string(y)};
  }
  return {InkFamily::unknown, "Code " + std::string(x) + std::string(y)};
}

// Matching runs on an uppercased copy with hyphens, so " uv_fw " is compared as "UV-FW". The
// trimmed original is kept beside it because the fallbacks below must return the name in its own
// case.
std::string canonicalInkName(std::string_view name) {
  const std::string t = trimmed(name);
  std::string u = uppercased(t);
  std::replace(u.begin(), u.end(), '_', '-');
  // The printer names an ink by its key ("UV-FW") or the key's abbreviation ("FW").
  for (const InkCostKey key : allInkCostKeys) {
    const InkCatalogueEntry& ink = catalogueEntry(key);
    if (u == ink.keyText || u == ink.abbreviation) return std::string(ink.name);
  }
  std::string s = strippedInkLabel(t);
  // The stripped label is used only if it leads to an inventory key; otherwise the trimmed text is
  // returned, so an unfamiliar name is still shown as the printer wrote it.
  if (cartridgeInventoryKeyFromLabel(s)) return s;
  return t;
}

std::optional<InkIdentity> dualUVDefaultInk(std::int64_t road, std::int64_t slot) {
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    const InkPosition at = ink.dualUVPosition;
    // A road of 0 in the catalogue means the ink has no place in this layout; without that test a
    // call with road 0 could match such entries. An entry with a position must also carry a
    // family, because the family is dereferenced below.
    if (at.road != 0 && at.road == road && at.slot == slot) {
      return InkIdentity{*ink.family, std::string(ink.name)};
    }
  }
  return std::nullopt;
}

void PrinterStateMachine::applyInkTanks(const JSONValue& value, bool replacing, Instant now) {
  const JSONValue::Array* roads[2] = {arrayMember(value, "inkRoad1"),
                                      arrayMember(value, "inkRoad2")};
  // A response without lists says nothing about the cartridges; emptying the store for it
  // would make every cartridge vanish until the next poll.
  const bool carriesList = roads[0] != nullptr || roads[1] != nullptr;

  // Both are gathered before the store may be cleared: hadDT because fabric ink seen earlier rules
  // out the dual-head UV layout, carriedNames because a poll may omit names that an earlier
  // message gave.
  bool hadDT = false;
  std::map<std::string, std::string> carriedNames;
  for (const auto& [key, entry] : cartridgeStore_) {
    if (entry.cartridge.family == InkFamily::dtFabric) hadDT = true;
    if (entry.reportedName) carriedNames.emplace(key, *entry.reportedName);
  }
  // Clearing is what makes a slot disappear once a replacing poll no longer lists it.
  if (replacing && carriesList) cartridgeStore_.clear();

  static const JSONValue::Array noElements;
  const JSONValue::Array& list1 = roads[0] ? *roads[0] : noElements;
  const JSONValue::Array& list2 = roads[1] ? *roads[1] : noElements;

  bool sawDT = false;
  for (const JSONValue::Array* list : {&list1, &list2}) {
    for (const JSONValue& element : *list) {
      const std::string* serial = stringMember(element, "serial");
      // Only the family is wanted, so the path and slot passed here are arbitrary.
      if (serial && characterCount(*serial) >= 8 &&
          inkIdentity(*serial, 1, 1).family == InkFamily::dtFabric) {
        sawDT = true;
        break;
      }
    }
    // The break above leaves just the inner loop; this one ends the search over both lists.
    if (sawDT) break;
  }
  // A printer that reports two full ink paths of six and no DT ink is the dual-head UV model.
  const bool dualUVLayout = list1.size() == 6 && list2.size() == 6 && !hadDT && !sawDT;

  for (std::int64_t road = 1; road <= 2; ++road) {
    const JSONValue::Array* list = roads[road - 1];
    // A missing list is skipped, which differs from an empty one only in that it does not count
    // towards carriesList.
    if (list == nullptr) continue;
    // Slots past the range of printer numbers are refused by upsertCartridge, so stop there.
    const std::size_t count = std::min<std::size_t>(list->size(), maxPrinterNumber);
    for (std::size_t i = 0; i < count; ++i) {
      const auto slot = static_cast<std::int64_t>(i) + 1;
      // Names are carried by position: the second element of inkRoad1 receives the name stored
      // under "1_2".
      const auto carried = carriedNames.find(cartridgeKey(road, slot));
      upsertCartridge(road, slot, (*list)[i],
                      carried == carriedNames.end() ? std::nullopt
                                                    : std::optional<std::string>(carried->second),
                      dualUVLayout);
    }
  }
  // Without a list the store is unchanged, yet the response still counts as a successful check
  // below.
  if (carriesList) rebuildCartridges();
  snapshot_.lastSuccessfulCheck = now;
  snapshot_.lastSensorUpdate = now;
  confirmLink();
}

// Works on a copy of the stored entry, or on a fresh one, and writes it back at the end. The
// naming steps depend on their order: carried name, serial, name in the message, then layout
// default.
void PrinterStateMachine::upsertCartridge(std::int64_t road, std::int64_t slot, const JSONValue& o,
                                          const std::optional<std::string>& reportedName,
                                          bool dualUVLayout) {
  if (!isOneBasedPrinterNumber(road, maxPrinterNumber) ||
      !isOneBasedPrinterNumber(slot, maxPrinterNumber)) {
    return;
  }
  const std::string key = cartridgeKey(road, slot);
  auto found = cartridgeStore_.find(key);
  StoredCartridge entry;
  if (found != cartridgeStore_.end()) {
    entry = found->second;
  } else {
    // Both lie in 1..32 here.
    entry.cartridge.road = static_cast<int>(road);
    entry.cartridge.slot = static_cast<int>(slot);
    entry.cartridge.family = InkFamily::unknown;
    entry.cartridge.exists = true;
    entry.cartridge.isLow = false;
    entry.cartridge.name = reportedName ? *reportedName : defaultCartridgeName(road, slot);
    entry.reportedName = reportedName;
  }
  Cartridge& c = entry.cartridge;

  // A name already stored wins over the carried one, which merely fills a gap.
  if (!entry.reportedName) {
    entry.reportedName = reportedName;
    if (reportedName) c.name = *reportedName;
  }
  if (const auto* serial = nonEmptyStringMember(o, "serial")) {
    c.serial = *serial;
    InkIdentity identity = inkIdentity(*serial, road, slot);
    // The family follows the latest serial even when a reported name keeps the serial from
    // changing the displayed name.
    c.family = identity.family;
    if (!entry.reportedName) c.name = std::move(identity.name);
  }
  if (const auto* name = nonEmptyStringMember(o, "name")) {
    std::string canonical = canonicalInkName(*name);
    // Remembering the name as reported stops later messages that bring just a serial from
    // replacing it.
    entry.reportedName = canonical;
    c.name = std::move(canonical);
  }
  // Runs last so that it cannot override a known family or a reported name. It does replace the
  // "Code" name of a serial whose family is unknown.
  if (dualUVLayout && c.family == InkFamily::unknown && !entry.reportedName) {
    if (auto ink = dualUVDefaultInk(road, slot)) {
      c.family = ink->family;
      c.name = std::move(ink->name);
    }
  }
  if (const auto exists = boolMember(o, "exist")) c.exists = *exists;
  if (const auto remain = numberMember(o, "remain_ml")) {
    // A negative reading forgets the stored amount, while a missing member leaves it alone.
    entry.remain = *remain >= 0 ? remain : std::nullopt;
  }
  if (const auto full = numberMember(o, "full_ml")) {
    entry.full = *full >= 0 ? full : std::nullopt;
  }
  if (const auto level = intMember(o, "level")) c.isLow = *level == 1;
  if (c.exists) {
    c.remainMl = entry.remain;
    c.fullMl = entry.full;
    c.percent = fillPercentage(entry.remain, entry.full);
  } else {
    // Only the visible values are cleared. The entry keeps its amounts, so with 30 of 200 ml
    // stored, a later message that just sets "exist" to true shows 15.0 percent again.
    c.percent.reset();
    c.remainMl.reset();
    c.fullMl.reset();
  }
  cartridgeStore_.insert_or_assign(key, std::move(entry));
}

void PrinterStateMachine::rebuildCartridges() {
  std::vector<Cartridge> cartridges;
  cartridges.reserve(cartridgeStore_.size());
  for (const auto& [key, entry] : cartridgeStore_) cartridges.push_back(entry.cartridge);
  // The store's text keys do not sort numerically ("1_10" before "1_2").
  std::sort(cartridges.begin(), cartridges.end(), [](const Cartridge& a, const Cartridge& b) {
    return a.road != b.road ? a.road < b.road : a.slot < b.slot;
  });
  snapshot_.cartridges = std::move(cartridges);
}

// Route 0 with tank 3 becomes path 1 slot 4. A single pushed cartridge cannot reveal the layout,
// so no default ink is applied, and neither the link nor the time of the last successful check is
// touched.
void PrinterStateMachine::applyInkTankStatus(std::int64_t route, std::int64_t tankID,
                                             const JSONValue& value, Instant now) {
  // Zero-based on the wire; a number outside the printer's range counts as missing.
  if (route < 0 || route >= maxPrinterNumber || tankID < 0 || tankID >= maxPrinterNumber) return;
  upsertCartridge(route + 1, tankID + 1, value, std::nullopt, false);
  rebuildCartridges();
  snapshot_.lastSensorUpdate = now;
}

// A tank's index is its place in the array, starting at 1. The waste member is handled on its own,
// so it is applied even when the moisturizing list is missing.
void PrinterStateMachine::applyFluidTanks(const JSONValue& value, bool replacing, Instant now) {
  if (const auto* tanks = arrayMember(value, "moisturizing")) {
    if (replacing) fluidStore_.clear();
    const std::size_t count = std::min<std::size_t>(tanks->size(), maxPrinterNumber);
    for (std::size_t i = 0; i < count; ++i) {
      upsertFluid(static_cast<std::int64_t>(i) + 1, (*tanks)[i]);
    }
    rebuildFluids();
  }
  if (const JSONValue* waste = value.member("waste")) applyWasteTank(*waste, now);
  snapshot_.lastSuccessfulCheck = now;
  snapshot_.lastSensorUpdate = now;
  confirmLink();
}

void PrinterStateMachine::upsertFluid(std::int64_t index, const JSONValue& tank) {
  if (!isOneBasedPrinterNumber(index, maxPrinterNumber)) return;
  // Creates the entry on first sight, and a new tank counts as present until a message says
  // otherwise.
  StoredFluid& entry = fluidStore_[index];
  if (const auto exists = boolMember(tank, "exist")) entry.exists = *exists;
  if (const auto remain = numberMember(tank, "remain_ml")) {
    entry.remain = *remain >= 0 ? remain : std::nullopt;
  }
  if (const auto full = numberMember(tank, "full_ml")) {
    entry.full = *full >= 0 ? full : std::nullopt;
  }
  if (const auto* serial = nonEmptyStringMember(tank, "serial")) entry.serial = *serial;
}

void PrinterStateMachine::rebuildFluids() {
  std::vector<FluidTank> fluids;
  fluids.reserve(fluidStore_.size());
  // The map's integer keys already come in tank order, so no sort is needed as it is for
  // cartridges.
  for (const auto& [index, entry] : fluidStore_) {
    FluidTank tank;
    tank.index = static_cast<int>(index);  // store keys lie in 1..32
    // A tank marked absent loses its percentage but, unlike a cartridge, still passes on its
    // stored amounts.
    tank.percent = entry.exists ? fillPercentage(entry.remain, entry.full) : std::nullopt;
    tank.exists = entry.exists;
    tank.serial = entry.serial;
    tank.remainMl = entry.remain;
    tank.fullMl = entry.full;
    fluids.push_back(std::move(tank));
  }
  snapshot_.fluids = std::move(fluids);
}

void PrinterStateMachine::applyMoistureTankStatus(const JSONValue& value, Instant now) {
  const auto index = intMember(value, "index");
  if (!index || *index < 0 || *index >= maxPrinterNumber) return;
  upsertFluid(*index + 1, value);
  rebuildFluids();
  snapshot_.lastSensorUpdate = now;
}

void PrinterStateMachine::applyHeadParams(const JSONValue& value, bool replacing, Instant now) {
  const JSONValue::Array* list = value.arrayValue();
  if (list == nullptr) list = arrayMember(value, "printer_head_param");
  if (list == nullptr) return;
  if (replacing) {
    headTemps_.clear();
    headStates_.clear();
  }
  for (const JSONValue& head : *list) {
    const auto road = intMember(head, "ink_road");
    const auto temp = numberMember(head, "temp");
    // A head without a usable path or temperature is skipped entirely, including its work state,
    // so earlier values for that path stay unless the maps were just cleared.
    if (!road || !temp || !isOneBasedPrinterNumber(*road, maxPrinterNumber)) continue;
    headTemps_[*road] = roundedToTenth(*temp);
    if (const auto state = intMember(head, "work_state")) headStates_[*road] = *state;
  }
  std::vector<PrintHead> heads;
  heads.reserve(headTemps_.size());
  // Temperatures decide which heads are listed; the state is an optional addition looked up by the
  // same path.
  for (const auto& [road, celsius] : headTemps_) {
    PrintHead head;
    head.road = static_cast<int>(road);  // store keys lie in 1..32
    head.celsius = celsius;
    if (const auto state = headStates_.find(road); state != headStates_.end()) {
      head.workState = state->second;
    }
    heads.push_back(head);
  }
  snapshot_.heads = std::move(heads);
  snapshot_.lastSuccessfulCheck = now;
  snapshot_.lastSensorUpdate = now;
  confirmLink();
}

}  // namespace tintwell
