#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/instant.hpp"
#include "base/json_coding.hpp"
#include "base/json_value.hpp"

namespace tintwell {

enum class CartridgeChangeKind { ink, moist, waste };

std::string_view cartridgeChangeKindText(CartridgeChangeKind kind);
std::optional<CartridgeChangeKind> cartridgeChangeKindFromText(std::string_view text);

// One replacement of an ink cartridge, a moisturizing-fluid tank or the waste tank.
struct CartridgeChangeRecord {
  std::string id;
  Instant date{};
  CartridgeChangeKind kind = CartridgeChangeKind::ink;
  std::string displayName;
  std::string colorKey;
  std::string oldSerial;
  std::string newSerial;
  std::optional<double> oldRemainMl;
  std::optional<double> newRemainMl;

  // The short text of the activity list and the change notification.
  std::string changeSummary() const;

  // The stored forms read with JSONDecodingError on a missing or mistyped required key or an
  // unknown kind.
  static CartridgeChangeRecord fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;

  friend bool operator==(const CartridgeChangeRecord&, const CartridgeChangeRecord&) = default;
};

struct CartridgeChangeUpsertStats {
  std::int64_t added = 0;
  std::int64_t updated = 0;
  friend bool operator==(const CartridgeChangeUpsertStats&,
                         const CartridgeChangeUpsertStats&) = default;
};

// The serial and millilitres last seen in one tank slot.
struct KnownCartridgeSerial {
  std::string serial;
  std::optional<double> remainMl;
  static KnownCartridgeSerial fromJSON(const JSONValue& json);
  JSONValue toJSON() const;
  friend bool operator==(const KnownCartridgeSerial&, const KnownCartridgeSerial&) = default;
};

// A user's statement that a tank held `startingMl` at `date`.
struct CartridgeRefillReset {
  std::string tankKey;
  Instant date{};
  double startingMl = 0;
  static CartridgeRefillReset fromJSON(const JSONValue& json, DateCoding coding);
  JSONValue toJSON(DateCoding coding) const;
  friend bool operator==(const CartridgeRefillReset&, const CartridgeRefillReset&) = default;
};

// "yyyy-MM-dd" in the current time zone.
std::string dayKeyString(Instant date);
// "installed-" and the local time as HHmmss.
std::string wasteTankInstallSerial(Instant date);

// Ids: slot key, new serial and local day; a waste install by its local time to the second.
std::string cartridgeChangeId(std::string_view colorKey, std::string_view newSerial, Instant date);
// The record of a full waste tank replaced by a new one seen installed at `installedAt`.
CartridgeChangeRecord wasteTankChangeRecord(Instant installedAt);

// Newest first; equal dates by id, greater first.
bool cartridgeChangeSortsBefore(const CartridgeChangeRecord& a, const CartridgeChangeRecord& b);
void sortCartridgeChanges(std::vector<CartridgeChangeRecord>& list);

bool upsertCartridgeChange(const CartridgeChangeRecord& incoming,
                           std::vector<CartridgeChangeRecord>& list);
CartridgeChangeUpsertStats upsertCartridgeChanges(
    const std::vector<CartridgeChangeRecord>& incoming, std::vector<CartridgeChangeRecord>& list);

}  // namespace tintwell
