/*
 * Turns the printer snapshot, the change history and the remaining estimates into plain card
 * descriptions, without touching a widget. describeTankGallery() drives the work: for each tank it
 * looks up the last change and, except for waste, the estimate, then passes them to the card
 * function of that kind, which puts the card together from the line builders. The change lookups
 * return pointers into the caller's history vector, so they hold only while that vector is alive
 * and unchanged. The finished descriptions hold no such pointers.
 */
#include "views/tanks/tank_gallery_descriptions.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "printer/snapshot_display.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views::tanks {

// --- Lookups -----------------------------------------------------------------------------

std::vector<InkGroup> galleryInkGroups(const PrinterSnapshot& snapshot) {
  return inkGroups(snapshot, {QStringLiteral("UV Ink"), QStringLiteral("Specialty UV"),
                              QStringLiteral("DT Fabric Ink"), QStringLiteral("Other ink")});
}

namespace {

const CartridgeChangeRecord* firstWithNewSerial(std::string_view serial,
                                                const std::vector<CartridgeChangeRecord>& changes) {
  // Without this, a tank that reports no serial would match the first record that has no new
  // serial either.
  if (serial.empty()) return nullptr;
  for (const auto& change : changes) {
    if (change.newSerial == serial) return &change;
  }
  return nullptr;
}

const CartridgeChangeRecord* firstWithColorKey(std::string_view key,
                                               const std::vector<CartridgeChangeRecord>& changes) {
  for (const auto& change : changes) {
    if (change.colorKey == key) return &change;
  }
  return nullptr;
}

}  // namespace

// The serial is tried first because it identifies this very cartridge. The fallback takes the
// newest change with the same ink key, even if that record names a different serial.
const CartridgeChangeRecord* lastChangeFor(const Cartridge& cartridge,
                                           const std::vector<CartridgeChangeRecord>& changes) {
  const std::string_view serial = trimmedView(cartridge.serial);
  if (const auto* bySerial = firstWithNewSerial(serial, changes)) return bySerial;
  // Fewer than eight characters cannot hold the full two-character key, so there is no fallback.
  // For a serial such as "AAAAAAXY01", dropping six characters leaves "XY01", and its first two,
  // "XY", are the key to look for.
  if (characterCount(serial) < 8) return nullptr;
  // The serial's 7th and 8th characters name the ink, as the change records' slot keys do.
  const std::string_view colorKey = prefixCharacters(dropFirstCharacters(serial, 6), 2);
  return firstWithColorKey(colorKey, changes);
}

const CartridgeChangeRecord* lastFluidChange(int index, std::string_view serial,
                                             const std::vector<CartridgeChangeRecord>& changes) {
  // Trimmed here, so callers can pass the serial as the printer reports it. The comparison with
  // the records is exact.
  if (const auto* bySerial = firstWithNewSerial(trimmedView(serial), changes)) return bySerial;
  // Fluid tanks are keyed by index and not by serial characters: index 2 looks for "moist-2",
  // which has to match the records' spelling. The temporary string lives until the call returns,
  // so passing it as a view is fine.
  return firstWithColorKey("moist-" + std::to_string(index), changes);
}

// Goes by the kind alone, with no serial or index, so all waste records count as changes of one
// and the same tank.
const CartridgeChangeRecord* lastWasteChange(const std::vector<CartridgeChangeRecord>& changes) {
  for (const auto& change : changes) {
    if (change.kind == CartridgeChangeKind::waste) return &change;
  }
  return nullptr;
}

bool showsWasteTankCard(const PrinterSnapshot& snapshot,
                        const std::vector<CartridgeChangeRecord>& changes) {
  // Asks only whether the printer reported anything about the waste tank, not what it reported. A
  // recorded waste change is enough to show the card when the printer is silent.
  return snapshot.wasteTankPresent.has_value() || lastWasteChange(changes) != nullptr;
}

// True exactly when there is at least one fluid or waste card to show, so the maintenance block is
// never created empty.
bool hasMaintenanceTanks(const PrinterSnapshot& snapshot,
                         const std::vector<CartridgeChangeRecord>& changes) {
  return !snapshot.fluids.empty() || showsWasteTankCard(snapshot, changes);
}

std::optional<TankRemainingEstimate> remainingFor(
    const Cartridge& cartridge, const std::map<InkCostKey, TankRemainingEstimate>& byKey) {
  const auto key = inventoryKey(cartridge);
  // A cartridge that has no inventory key cannot have an estimate. Cartridges with the same key
  // share one, because the map holds a single entry per key.
  if (!key) return std::nullopt;
  const auto entry = byKey.find(*key);
  if (entry == byKey.end()) return std::nullopt;
  return entry->second;
}

// --- Card lines --------------------------------------------------------------------------

QString millilitreLine(const QString& prefix, std::optional<double> remainMl,
                       std::optional<double> fullMl) {
  // The tests ask whether a number is present, so a tank at 0 ml still goes through
  // mlNumberText(). Only when both numbers are missing does one dash replace the whole "of"
  // phrase.
  if (!remainMl && !fullMl) return prefix + absentText();
  const auto value = [](std::optional<double> ml) { return ml ? mlNumberText(*ml) : absentText(); };
  return prefix + value(remainMl) + QStringLiteral(" of ") + value(fullMl) + QStringLiteral(" ml");
}

DetailLine installDateLine(const CartridgeChangeRecord* lastChange,
                           std::optional<Instant> initialSetupDate) {
  std::optional<Instant> date;
  QString source;
  // A recorded change wins over the setup date. With a change on 3 May and a setup on 1 January
  // the line shows 3 May; without the change it shows 1 January, and the tooltip says "Installed
  // since setup".
  if (lastChange) {
    date = lastChange->date;
    source = QStringLiteral("Last replaced ");
  } else if (initialSetupDate) {
    date = initialSetupDate;
    source = QStringLiteral("Installed since setup ");
  }
  if (!date) {
    return {QStringLiteral("Date Installed: ") + absentText(),
            QString(),
            QStringLiteral("Date installed unavailable"),
            {ColorRole::secondaryText, 1.0}};
  }
  // The card and the accessible name give the day only, while the tooltip carries the full
  // timestamp with its source.
  const QString day = fromUtf8(dayFormatter().string(*date));
  return {QStringLiteral("Date Installed: ") + day,
          source + fromUtf8(timestampFormatter().string(*date)),
          QStringLiteral("Date installed ") + day,
          {ColorRole::primaryText, 0.85}};
}

DetailLine serialLine(std::string_view serial) {
  const QString trimmedSerial = fromUtf8(trimmedView(serial));
  // Tested after trimming, so a serial made up of spaces counts as missing.
  if (trimmedSerial.isEmpty()) {
    return {absentText(),
            QStringLiteral("No serial number"),
            QStringLiteral("No serial number"),
            {ColorRole::secondaryText, 1.0}};
  }
  return {trimmedSerial,
          QStringLiteral("Cartridge serial ") + trimmedSerial,
          QStringLiteral("Serial number ") + trimmedSerial,
          {ColorRole::secondaryText, 1.0}};
}

namespace {

const QString& reportedToolTip() {
  static const QString text =
      QStringLiteral("Remaining and full ml as reported by the printer (remain_ml / full_ml).");
  return text;
}

DetailLine nameLine(const QString& name) {
  return {name, QString(), QStringLiteral("Color ") + name, {ColorRole::primaryText, 0.9}};
}

DetailLine percentLine(const QString& text, Tint tint) {
  return {text, QStringLiteral("Fill % as reported by the printer (remain_ml / full_ml)."),
          QStringLiteral("Reported percent ") + text, tint};
}

DetailLine reportedLine(std::optional<double> remainMl, std::optional<double> fullMl) {
  const QString text = millilitreLine(QStringLiteral("Reported: "), remainMl, fullMl);
  return {text, reportedToolTip(), text, {ColorRole::secondaryText, 1.0}};
}

DetailLine calculatedLine(const std::optional<TankRemainingEstimate>& remaining) {
  // A missing estimate becomes two missing numbers, which gives the line "Calculated: " with a
  // single dash.
  const QString text = millilitreLine(QStringLiteral("Calculated: "),
                                      remaining ? std::optional(remaining->remainMl) : std::nullopt,
                                      remaining ? std::optional(remaining->fullMl) : std::nullopt);
  return {text,
          QStringLiteral("Calculated ml = start volume \u2212 Jobs print/clean since install or "
                         "refill (UV/specialty). Resets when replaced."),
          text,
          {ColorRole::secondaryText, 1.0}};
}

QString artworkAccessibleName(const QString& badge, const QString& name, bool large) {
  return badge + QStringLiteral(" ") + name +
         (large ? QStringLiteral(", large cartridge") : QString());
}

QString badgeFor(InkFamily family) {
  // There is no default case, so compilers that check enum switches can point out a new family
  // that was forgotten here. The return after the switch covers values outside the enum.
  switch (family) {
    case InkFamily::uv:
    case InkFamily::specialtyUV:
      return QStringLiteral("UV");
    case InkFamily::dtFabric:
      return QStringLiteral("DT");
    case InkFamily::unknown:
      return QStringLiteral("INK");
  }
  return QStringLiteral("INK");
}

}  // namespace

TankCardDescription describeCartridgeCard(const Cartridge& cartridge,
                                          const std::vector<Cartridge>& siblings,
                                          const CartridgeChangeRecord* lastChange,
                                          std::optional<Instant> initialSetupDate,
                                          const std::optional<TankRemainingEstimate>& remaining,
                                          bool allowRefillReset, bool hasResetAction) {
  TankCardDescription card;
  card.id = cartridge.id();
  card.kind = TankCardKind::cartridge;
  // White ink decides the size once, and the column span and the accessible name both follow from
  // it.
  card.large = cartridge.isWhiteInk();
  card.columnSpan = card.large ? 2 : 1;
  card.artworkName = fromUtf8(cartridge.name);
  card.badge = badgeFor(cartridge.family);
  // A large UV cartridge named "White" reads "UV White, large cartridge".
  card.artworkAccessibleName = artworkAccessibleName(card.badge, card.artworkName, card.large);
  // The visible name takes the other cartridges of the group into account, while the artwork keeps
  // the cartridge's own name.
  card.name = nameLine(nameWithSlotWhenShared(cartridge, siblings));
  // Numbers of a cartridge that does not exist are dropped, here and in the reported line, even if
  // the snapshot still carries some. The calculated, installed and serial lines do not depend on
  // this.
  card.percent = percentLine(percentText(cartridge.exists ? cartridge.percent : std::nullopt),
                             {cartridge.isLow ? ColorRole::warning : ColorRole::primaryText, 1.0});
  card.reported = cartridge.exists ? reportedLine(cartridge.remainMl, cartridge.fullMl)
                                   : reportedLine(std::nullopt, std::nullopt);
  card.calculated = calculatedLine(remaining);
  card.installed = installDateLine(lastChange, initialSetupDate);
  card.serial = serialLine(cartridge.serial);
  // The reset is offered only if the setting allows it, an action is there to carry it out and the
  // cartridge has an inventory key to reset by.
  if (allowRefillReset && hasResetAction) {
    if (const auto key = inventoryKey(cartridge)) card.reset = ResetTarget{*key, 0, std::nullopt};
  }
  return card;
}

TankCardDescription describeFluidTankCard(const FluidTank& fluid,
                                          const CartridgeChangeRecord* lastChange,
                                          std::optional<Instant> initialSetupDate,
                                          const std::optional<TankRemainingEstimate>& remaining,
                                          bool allowRefillReset, bool hasResetAction) {
  TankCardDescription card;
  card.id = "fluid-" + std::to_string(fluid.index);
  card.kind = TankCardKind::fluid;
  const QString name = QStringLiteral("Moisturizing Fluid ") + QString::number(fluid.index);
  card.artworkName = name;
  card.badge = QStringLiteral("MF");
  card.artworkAccessibleName = artworkAccessibleName(card.badge, name, false);
  card.name = nameLine(name);
  card.percent = percentLine(percentText(fluid.percent), {ColorRole::primaryText, 1.0});
  card.reported = fluid.exists ? reportedLine(fluid.remainMl, fluid.fullMl)
                               : reportedLine(std::nullopt, std::nullopt);
  card.calculated = calculatedLine(remaining);
  card.installed = installDateLine(lastChange, initialSetupDate);
  card.serial = serialLine(fluid.serial);
  if (allowRefillReset && hasResetAction) {
    // The absent ink key marks this as a fluid target, so the index applies. The full volume goes
    // along as the starting amount and may itself be absent.
    card.reset = ResetTarget{std::nullopt, fluid.index, fluid.fullMl};
  }
  return card;
}

// The percent, reported, calculated, serial and reset members stay unset, which is how a waste
// card differs from the others.
TankCardDescription describeWasteTankCard(const CartridgeChangeRecord* lastChange,
                                          std::optional<Instant> initialSetupDate) {
  TankCardDescription card;
  card.id = "waste";
  card.kind = TankCardKind::waste;
  card.artworkName = QStringLiteral("Waste Tank");
  card.badge = QStringLiteral("WT");
  card.artworkAccessibleName = artworkAccessibleName(card.badge, card.artworkName, false);
  // Written out instead of calling nameLine(), which would put "Color " in front of the accessible
  // name.
  card.name = {card.artworkName, QString(), card.artworkName, {ColorRole::primaryText, 0.9}};
  card.installed = installDateLine(lastChange, initialSetupDate);
  return card;
}

// --- The whole gallery -------------------------------------------------------------------

TankGalleryDescription describeTankGallery(const TankGalleryInputs& in) {
  TankGalleryDescription gallery;
  const auto groups = galleryInkGroups(in.snapshot);
  const bool maintenance = hasMaintenanceTanks(in.snapshot, in.cartridgeChanges);
  // Returns the default description, whose empty flag is still true and which has no blocks.
  if (groups.empty() && !maintenance) return gallery;
  gallery.empty = false;
  for (const auto& group : groups) {
    GalleryBlock block{group.id, group.title, QStringLiteral("drop.fill"), {}};
    for (const auto& cartridge : group.cartridges) {
      block.cards.push_back(describeCartridgeCard(
          cartridge, group.cartridges, lastChangeFor(cartridge, in.cartridgeChanges),
          in.initialSetupDate, remainingFor(cartridge, in.remainingByKey), in.allowRefillReset,
          in.hasInkResetAction));
    }
    // The block is local to this pass of the loop, so its cards can be moved out rather than
    // copied.
    gallery.blocks.push_back(std::move(block));
  }
  if (maintenance) {
    GalleryBlock block{"maintenance",
                       QStringLiteral("Maintenance Tanks"),
                       QStringLiteral("wrench.and.screwdriver"),
                       {}};
    for (const auto& fluid : in.snapshot.fluids) {
      // Fluid estimates are found by tank index. A tank without one still gets its card, with a
      // dash in the calculated line.
      const auto estimate = in.moistRemainingByIndex.find(fluid.index);
      block.cards.push_back(describeFluidTankCard(
          fluid, lastFluidChange(fluid.index, fluid.serial, in.cartridgeChanges),
          in.initialSetupDate,
          estimate == in.moistRemainingByIndex.end() ? std::nullopt
                                                     : std::optional(estimate->second),
          in.allowRefillReset, in.hasMoistResetAction));
    }
    if (showsWasteTankCard(in.snapshot, in.cartridgeChanges)) {
      // The change is null when only the printer reports the tank; the card then falls back to the
      // setup date. Coming after the loop, the waste card is last in the block.
      block.cards.push_back(
          describeWasteTankCard(lastWasteChange(in.cartridgeChanges), in.initialSetupDate));
    }
    gallery.blocks.push_back(std::move(block));
  }
  return gallery;
}

// Mentions the setting and the menu entry by name, so a change to either wording has to be
// repeated here.
QString galleryHintText() {
  return QStringLiteral(
      "Remaining ml is calculated from Jobs usage since install, not from the fill percent. It "
      "resets to full when a new cartridge is installed. If you refill tanks, enable Cartridge "
      "refills in Settings and right-click a tank to Reset remaining ml to full.");
}

}  // namespace tintwell::views::tanks
