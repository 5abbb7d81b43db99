// Cartridge and waste-tank swaps seen in the snapshots, and the known serials behind them.

#include <charconv>
#include <map>
#include <set>

#include "base/unicode_text.hpp"
#include "history/cartridge_serial_diff.hpp"
#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

namespace {

constexpr std::string_view moistPrefix = "moist-";
// Between a colour key and a cartridge id, for the slots of a key that more than one
// cartridge carries at once.
constexpr char slotSeparator = '|';

struct CurrentObservation {
  CartridgeSerialDiff::Observation observation;  // colorKey holds the tracking key
  std::string colorKey;                          // the plain colour key
  std::string slotKey;                           // colour key and cartridge id
  bool shared = false;                           // the key is tracked by slot
};

// Without a separator, find gives npos and the whole key comes back; "GH|a" gives "GH". The result
// is a view into the argument, so it must not outlive it.
std::string_view plainKey(std::string_view trackingKey) {
  return trackingKey.substr(0, trackingKey.find(slotSeparator));
}

// The text after the prefix must be a number to its very end: "moist-2" gives "Moisturizing Fluid
// 2", while "moist-2x" falls through to the ink name lookup.
std::string previousDisplayName(std::string_view key) {
  if (key.starts_with(moistPrefix)) {
    std::string rest(key);
    for (auto at = rest.find(moistPrefix); at != std::string::npos; at = rest.find(moistPrefix)) {
      rest.erase(at, moistPrefix.size());
    }
    long long n = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (!rest.empty() && error == std::errc() && end == rest.data() + rest.size()) {
      return "Moisturizing Fluid " + std::to_string(n);
    }
  }
  return inkDisplayName(plainKey(key));
}

}  // namespace

void TintwellViewModel::detectCartridgeSwaps(const PrinterSnapshot& snapshot) {
  ModelChangeHub::Batch batch(hub_);
  const Instant now = environment_.clock.now();

  std::vector<CurrentObservation> current;
  std::map<std::string, int, std::less<>> cartridgesPerKey;
  for (const auto& cartridge : snapshot.cartridges) {
    std::string serial = trimmed(cartridge.serial);
    if (characterCount(serial) < 8) continue;
    // By character, so that a serial with other than ASCII letters is never split.
    std::string key(prefixCharacters(dropFirstCharacters(serial, 6), 2));
    std::string name = cartridge.name.empty() ? inkDisplayName(key) : cartridge.name;
    CurrentObservation o;
    o.observation = {
        now, key, std::move(serial), cartridge.remainMl, CartridgeChangeKind::ink, std::move(name)};
    o.slotKey = key + slotSeparator + cartridge.id();
    o.colorKey = std::move(key);
    ++cartridgesPerKey[o.colorKey];
    current.push_back(std::move(o));
  }
  // A key is tracked by slot while more than one cartridge carries it, and for as long as
  // the baseline keeps a slot of it: a slot that reads empty for a while keeps its last
  // serial, so that a new serial there later is a swap.
  const KnownSerialMap& known = state_.knownCartridgeSerials.get();
  std::set<std::string, std::less<>> slotTracked;
  for (const auto& entry : known) {
    const std::string& key = entry.first;
    if (const auto at = key.find(slotSeparator); at != std::string::npos) {
      slotTracked.insert(key.substr(0, at));
    }
  }
  for (auto& o : current) {
    if (cartridgesPerKey[o.colorKey] > 1 || slotTracked.contains(o.colorKey)) {
      o.shared = true;
      o.observation.colorKey = o.slotKey;
    }
  }
  for (const auto& tank : snapshot.fluids) {
    std::string serial = trimmed(tank.serial);
    if (serial.empty()) continue;
    const std::string index = std::to_string(tank.index);
    CurrentObservation o;
    o.colorKey = std::string(moistPrefix) + index;
    o.observation = {now,
                     o.colorKey,
                     std::move(serial),
                     tank.remainMl,
                     CartridgeChangeKind::moist,
                     "Moisturizing Fluid " + index};
    current.push_back(std::move(o));
  }
  if (current.empty()) return;

  if (!state_.cartridgeSerialBaselineReady.get()) {
    state_.cartridgeSerialBaselineReady.set(true);
    if (state_.knownCartridgeSerials.get().empty()) {
      state_.knownCartridgeSerials.edit([&](KnownSerialMap& known) {
        for (const auto& o : current) {
          known.insert_or_assign(o.observation.colorKey,
                                 KnownSerial{o.observation.serial, o.observation.remainMl});
        }
      });
      saveKnownCartridgeSerials();
      return;
    }
  }

  const Instant before = now - std::chrono::seconds(1);
  std::vector<CartridgeSerialDiff::Observation> observations;
  auto addPrevious = [&](const std::string& key, const KnownSerial& entry) {
    const bool moist = key.starts_with(moistPrefix);
    observations.push_back({before, key, entry.serial, entry.remain,
                            moist ? CartridgeChangeKind::moist : CartridgeChangeKind::ink,
                            previousDisplayName(key)});
  };
  for (const auto& [key, entry] : known) addPrevious(key, entry);
  // A key that moves from one cartridge to several keeps its history where the slot is
  // known: a slot not seen before starts from the single entry when that held its serial.
  for (const auto& o : current) {
    if (!o.shared || known.count(o.observation.colorKey)) continue;
    const auto single = known.find(o.colorKey);
    if (single != known.end() && single->second.serial == o.observation.serial) {
      addPrevious(o.observation.colorKey, single->second);
    }
  }
  for (const auto& o : current) observations.push_back(o.observation);

  std::vector<CartridgeChangeRecord> records = CartridgeSerialDiff::changes(observations);
  for (auto& record : records) {
    const std::string plain(plainKey(record.colorKey));
    if (plain.size() != record.colorKey.size()) {
      record.colorKey = plain;
      record.id = cartridgeChangeId(record.colorKey, record.newSerial, record.date);
    }
  }
  if (!records.empty()) {
    std::set<std::string> held;
    for (const auto& record : cartridgeChanges()) held.insert(record.id);
    mergeCartridgeChanges(records);
    // A change already in the history (seen earlier today) is not news.
    for (const auto& record : records) {
      if (!held.insert(record.id).second) continue;
      notifications_.post(record.displayName + " replaced", record.changeSummary());
    }
  }

  state_.knownCartridgeSerials.edit([&](KnownSerialMap& map) {
    for (const auto& o : current) {
      map.insert_or_assign(o.observation.colorKey,
                           KnownSerial{o.observation.serial, o.observation.remainMl});
    }
    // A key tracked by slot has no single entry, so that its slots are compared like with
    // like; the slots not observed now keep theirs.
    for (const auto& o : current) {
      if (o.shared) map.erase(o.colorKey);
    }
  });
  saveKnownCartridgeSerials();
}

void TintwellViewModel::trackWasteSwapAlarm(std::string_view code) {
  ModelChangeHub::Batch batch(hub_);
  const std::string_view trimmedCode = trimmedView(code);
  // The second code counts only after the first, so "5028" on its own changes nothing.
  if (trimmedCode == "5027") {
    state_.wasteSwapSawFull.set(true);
  } else if (trimmedCode == "5028" && state_.wasteSwapSawFull.get()) {
    state_.wasteSwapSawRemoved.set(true);
  }
}

void TintwellViewModel::detectWasteTankChange(std::optional<bool> wasPresent,
                                              std::optional<bool> isPresent) {
  if (!state_.wasteSwapSawFull.get() || !state_.wasteSwapSawRemoved.get()) return;
  // The tank must be reported present now and not before. An unknown earlier state counts as not
  // present, an unknown current one ends the check with both flags kept.
  if (isPresent != true || wasPresent == true) return;
  ModelChangeHub::Batch batch(hub_);
  const CartridgeChangeRecord record = wasteTankChangeRecord(environment_.clock.now());
  bool known = false;
  for (const auto& held : cartridgeChanges()) known = known || held.id == record.id;
  mergeCartridgeChanges({record});
  if (!known) notifications_.post(record.displayName + " replaced", record.changeSummary());
  // Both flags start over, so the next change needs the two alarms again.
  state_.wasteSwapSawFull.set(false);
  state_.wasteSwapSawRemoved.set(false);
}

void TintwellViewModel::saveKnownCartridgeSerials() {
  store::KnownCartridgeSerials stored;
  for (const auto& [key, entry] : state_.knownCartridgeSerials.get()) {
    stored.emplace(key, KnownCartridgeSerial{entry.serial, entry.remain});
  }
  if (settings_.loadKnownCartridgeSerials() == stored) return;
  ignoringStorageFailure([&] { settings_.saveKnownCartridgeSerials(stored); });
}

// The map and the flag go together, so the next snapshot with usable serials becomes a new
// baseline and reports no changes. With the map left filled, it would be compared instead.
void TintwellViewModel::resetCartridgeSerialBaseline() {
  ModelChangeHub::Batch batch(hub_);
  state_.knownCartridgeSerials.set({});
  state_.cartridgeSerialBaselineReady.set(false);
  ignoringStorageFailure([&] { settings_.saveKnownCartridgeSerials({}); });
}

}  // namespace tintwell::model
