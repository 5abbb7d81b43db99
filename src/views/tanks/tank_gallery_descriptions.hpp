#pragma once

// What the Tank Information tab shows, worked out without drawing: the groups of cartridges,
// the maintenance tanks, and for every card its lines, its install date and whether it offers
// the refill reset.

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/tank_remaining_estimate.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/ink_catalogue.hpp"
#include "history/ink_keys.hpp"
#include "printer/printer_snapshot.hpp"
#include "views/kit/color_role.hpp"
#include "views/kit/ink_group.hpp"

namespace tintwell::views::tanks {

// --- Lookups of the gallery --------------------------------------------------------------

std::vector<InkGroup> galleryInkGroups(const PrinterSnapshot& snapshot);

// `changes` is the history as the model keeps it, newest first; each lookup takes the first
// match. Null when nothing matches.
const CartridgeChangeRecord* lastChangeFor(const Cartridge& cartridge,
                                           const std::vector<CartridgeChangeRecord>& changes);
const CartridgeChangeRecord* lastFluidChange(int index, std::string_view serial,
                                             const std::vector<CartridgeChangeRecord>& changes);
const CartridgeChangeRecord* lastWasteChange(const std::vector<CartridgeChangeRecord>& changes);

bool showsWasteTankCard(const PrinterSnapshot& snapshot,
                        const std::vector<CartridgeChangeRecord>& changes);
bool hasMaintenanceTanks(const PrinterSnapshot& snapshot,
                         const std::vector<CartridgeChangeRecord>& changes);

std::optional<TankRemainingEstimate> remainingFor(
    const Cartridge& cartridge, const std::map<InkCostKey, TankRemainingEstimate>& byKey);

// --- Card lines --------------------------------------------------------------------------

// One text line of a card, with what it says on hover and to assistive technology.
struct DetailLine {
  QString text;
  QString toolTip;
  QString accessibleName;
  Tint tint;
  bool operator==(const DetailLine&) const = default;
};

// "Reported: 82.5 of 125.0 ml", "Reported: 40 of — ml", "Reported: —".
QString millilitreLine(const QString& prefix, std::optional<double> remainMl,
                       std::optional<double> fullMl);
DetailLine installDateLine(const CartridgeChangeRecord* lastChange,
                           std::optional<Instant> initialSetupDate);
DetailLine serialLine(std::string_view serial);

enum class TankCardKind { cartridge, fluid, waste };

// What the card's "Reset remaining ml to full" does.
struct ResetTarget {
  std::optional<InkCostKey> inkKey;  // an ink cartridge
  int fluidIndex = 0;                // a moisturizing-fluid tank, when no ink key
  std::optional<double> startingMl;  // the tank's full volume as the printer reports it
  bool operator==(const ResetTarget&) const = default;
};

struct TankCardDescription {
  std::string id;
  TankCardKind kind = TankCardKind::cartridge;
  int columnSpan = 1;  // white ink cartridges are twice as wide
  QString artworkName;
  QString badge;
  bool large = false;
  QString artworkAccessibleName;
  // A waste card has only the name and the install date.
  DetailLine name;
  std::optional<DetailLine> percent;
  std::optional<DetailLine> reported;
  std::optional<DetailLine> calculated;
  DetailLine installed;
  std::optional<DetailLine> serial;
  // Offered in the context menu only when present.
  std::optional<ResetTarget> reset;
  bool operator==(const TankCardDescription&) const = default;
};

TankCardDescription describeCartridgeCard(const Cartridge& cartridge,
                                          const std::vector<Cartridge>& siblings,
                                          const CartridgeChangeRecord* lastChange,
                                          std::optional<Instant> initialSetupDate,
                                          const std::optional<TankRemainingEstimate>& remaining,
                                          bool allowRefillReset, bool hasResetAction);
TankCardDescription describeFluidTankCard(const FluidTank& fluid,
                                          const CartridgeChangeRecord* lastChange,
                                          std::optional<Instant> initialSetupDate,
                                          const std::optional<TankRemainingEstimate>& remaining,
                                          bool allowRefillReset, bool hasResetAction);
TankCardDescription describeWasteTankCard(const CartridgeChangeRecord* lastChange,
                                          std::optional<Instant> initialSetupDate);

// --- The whole gallery -------------------------------------------------------------------

struct TankGalleryInputs {
  const PrinterSnapshot& snapshot;
  const std::vector<CartridgeChangeRecord>& cartridgeChanges;
  std::optional<Instant> initialSetupDate;
  const std::map<InkCostKey, TankRemainingEstimate>& remainingByKey;
  const std::map<int, TankRemainingEstimate>& moistRemainingByIndex;
  bool allowRefillReset = false;
  bool hasInkResetAction = false;
  bool hasMoistResetAction = false;
};

struct GalleryBlock {
  std::string id;  // the group's id, or "maintenance"
  QString title;
  QString icon;
  std::vector<TankCardDescription> cards;
  bool operator==(const GalleryBlock&) const = default;
};

struct TankGalleryDescription {
  // Nothing to show yet: only a note, no hint.
  bool empty = true;
  std::vector<GalleryBlock> blocks;
  bool operator==(const TankGalleryDescription&) const = default;
};

TankGalleryDescription describeTankGallery(const TankGalleryInputs& inputs);

QString galleryHintText();

}  // namespace tintwell::views::tanks
