/*
 * Finds cartridge swaps by replaying the sightings in date order and comparing each serial with
 * the last one known for the same colorKey; the working state lives only for one call.
 */
#include "history/cartridge_serial_diff.hpp"

#include <algorithm>
#include <map>

#include "base/unicode_text.hpp"

namespace tintwell::CartridgeSerialDiff {

std::vector<CartridgeChangeRecord> changes(const std::vector<Observation>& observations) {
  std::vector<const Observation*> ordered;
  ordered.reserve(observations.size());
  for (const auto& o : observations) ordered.push_back(&o);
  // Sightings with equal date and colorKey keep their input order, so the later one in the input
  // counts as the newer.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Observation* a, const Observation* b) {
    if (a->date != b->date) return a->date < b->date;
    return a->colorKey < b->colorKey;
  });

  std::map<std::string, KnownCartridgeSerial, std::less<>> known;
  std::vector<CartridgeChangeRecord> found;
  for (const Observation* o : ordered) {
    std::string serial = trimmed(o->serial);
    // A blank serial neither reports a change nor disturbs the baseline.
    if (serial.empty()) continue;
    auto it = known.find(o->colorKey);
    if (it != known.end() && it->second.serial != serial) {
      CartridgeChangeRecord r;
      r.id = cartridgeChangeId(o->colorKey, serial, o->date);
      r.date = o->date;
      r.kind = o->kind;
      r.displayName = o->displayName;
      r.colorKey = o->colorKey;
      r.oldSerial = it->second.serial;
      r.newSerial = serial;
      r.oldRemainMl = it->second.remainMl;
      r.newRemainMl = o->remainMl;
      found.push_back(std::move(r));
    }
    // Runs for unchanged serials too, so oldRemainMl is the last level seen before a swap.
    known.insert_or_assign(o->colorKey, KnownCartridgeSerial{std::move(serial), o->remainMl});
  }
  return found;
}

}  // namespace tintwell::CartridgeSerialDiff
