/*
 * Holds the logic behind the snapshot's plain values: texts for its enums, the activity for a
 * device state, alarm JSON, and the views derived from cartridges and heads. The edition is worked
 * out from the heads and the cartridges that are present. Family lists are filtered first and then
 * sorted with cartridgeOrder, and the unrecognized cartridges are a further selection from such a
 * list. Nothing derived is stored, so each call reflects the current fields.
 */
#include "printer/printer_snapshot.hpp"

#include <algorithm>
#include <array>

#include "base/enum_texts.hpp"
#include "base/json_coding.hpp"
#include "base/unicode_text.hpp"

namespace tintwell {
namespace {

// Indexed by the enum's numeric value, so the texts must stay in the order of LinkPhase. The
// assertion below compares sizes only and would not notice two swapped texts.
constexpr std::array<std::string_view, 5> linkPhaseTexts = {"needsAddress", "connecting", "pairing",
                                                            "reachable", "notResponding"};
static_assert(linkPhaseTexts.size() == enumCount(LinkPhase::notResponding));

constexpr std::array<std::string_view, 12> activityTexts = {
    "unknown",    "initializing", "idle",     "cleaning", "measuring", "ready",
    "processing", "paused",       "sleeping", "updating", "wifiSetup", "error"};
static_assert(activityTexts.size() == enumCount(PrinterActivity::error));

}  // namespace

std::string_view rawValue(LinkPhase phase) {
  return linkPhaseTexts[static_cast<std::size_t>(phase)];
}
std::optional<LinkPhase> linkPhaseFromRawValue(std::string_view text) {
  return enumFromText<LinkPhase>(linkPhaseTexts, text);
}

std::string_view rawValue(PrinterActivity activity) {
  return activityTexts[static_cast<std::size_t>(activity)];
}
std::optional<PrinterActivity> printerActivityFromRawValue(std::string_view text) {
  return enumFromText<PrinterActivity>(activityTexts, text);
}

// Several device states share one activity: "Scan", "Calibration" and "Measure" are all measuring.
// A state absent from the table ends as unknown after the loop.
PrinterActivity printerActivityFromDeviceState(std::string_view state) {
  static constexpr std::array<std::pair<std::string_view, PrinterActivity>, 20> states = {{
      {"Initial", PrinterActivity::initializing},  {"Idle", PrinterActivity::idle},
      {"Motion", PrinterActivity::idle},           {"Clean", PrinterActivity::cleaning},
      {"Scan", PrinterActivity::measuring},        {"Calibration", PrinterActivity::measuring},
      {"Measure", PrinterActivity::measuring},     {"WorkReady", PrinterActivity::ready},
      {"WorkPlay", PrinterActivity::processing},   {"WorkDrying", PrinterActivity::processing},
      {"WorkBaking", PrinterActivity::processing}, {"KnifeCut", PrinterActivity::processing},
      {"Cutting", PrinterActivity::processing},    {"WorkPause", PrinterActivity::paused},
      {"WorkRollPause", PrinterActivity::paused},  {"Sleep", PrinterActivity::sleeping},
      {"LowPower", PrinterActivity::sleeping},     {"Upgrade", PrinterActivity::updating},
      {"Network", PrinterActivity::wifiSetup},     {"Error", PrinterActivity::error},
  }};
  for (const auto& [name, activity] : states) {
    if (name == state) return activity;
  }
  return PrinterActivity::unknown;
}

std::string Cartridge::id() const {
  return std::to_string(road) + "-" + std::to_string(slot);
}

bool Cartridge::isWhiteInk() const {
  return inkIsWhite(family, name);
}

// A strict ordering fit for sorting. An unlisted name gets the list's size as its position, so it
// follows the listed ones; two unlisted names tie and fall through to road and slot, as does
// everything when the list is empty.
bool cartridgeOrder(const Cartridge& a, const Cartridge& b,
                    std::span<const std::string_view> orderList) {
  if (!orderList.empty()) {
    const auto position = [&](const Cartridge& cartridge) {
      return static_cast<std::size_t>(
          std::find(orderList.begin(), orderList.end(), cartridge.name) - orderList.begin());
    };
    const std::size_t i = position(a);
    const std::size_t j = position(b);
    if (i != j) return i < j;
  }
  if (a.road != b.road) return a.road < b.road;
  return a.slot < b.slot;
}

std::string PrinterAlarm::id() const {
  return code + "|" + message;
}

PrinterAlarm PrinterAlarm::fromJSON(const JSONValue& json) {
  const JSONObjectReader reader(json, "printer alarm");
  // The values follow the member order of PrinterAlarm. All three are strings, so a swapped pair
  // would still compile.
  return {reader.requiredString("code"), reader.requiredString("level"),
          reader.requiredString("message")};
}

JSONValue PrinterAlarm::toJSON() const {
  JSONObjectWriter writer;
  writer.setString("code", code);
  writer.setString("level", level);
  writer.setString("message", message);
  return std::move(writer).value();
}

// The order of the tests decides the result. A present dtFabric cartridge outranks the head count,
// and two heads outrank a uv cartridge: two heads with only uv ink give specialtyUV.
InkFamily PrinterSnapshot::edition() const {
  const auto headCount = heads.size();
  const auto present = [&](InkFamily family) {
    return std::any_of(cartridges.begin(), cartridges.end(), [&](const Cartridge& cartridge) {
      return cartridge.exists && cartridge.family == family;
    });
  };
  const bool anyPresent = std::any_of(cartridges.begin(), cartridges.end(),
                                      [](const Cartridge& cartridge) { return cartridge.exists; });
  // With no cartridge present, the heads alone decide: two or more give specialtyUV, one gives uv,
  // none gives unknown.
  if (!anyPresent) {
    if (headCount >= 2) return InkFamily::specialtyUV;
    return headCount == 1 ? InkFamily::uv : InkFamily::unknown;
  }
  if (present(InkFamily::dtFabric)) return InkFamily::dtFabric;
  if (headCount >= 2) return InkFamily::specialtyUV;
  if (present(InkFamily::specialtyUV)) return InkFamily::specialtyUV;
  // One head means uv here even if the cartridges present are all of unknown family. The uv
  // cartridge test after it matters only when no heads are known.
  if (headCount == 1) return InkFamily::uv;
  if (present(InkFamily::uv)) return InkFamily::uv;
  return InkFamily::unknown;
}

// Slots are chosen by family alone, so a cartridge whose exists flag is false is included too.
std::vector<Cartridge> PrinterSnapshot::cartridgesIn(InkFamily family) const {
  std::vector<Cartridge> selected;
  for (const Cartridge& cartridge : cartridges) {
    if (cartridge.family == family) selected.push_back(cartridge);
  }
  const auto order = inkFamilyOrder(family);
  std::stable_sort(selected.begin(), selected.end(), [&](const Cartridge& a, const Cartridge& b) {
    return cartridgeOrder(a, b, order);
  });
  return selected;
}

std::vector<Cartridge> PrinterSnapshot::unrecognizedCartridges() const {
  std::vector<Cartridge> selected;
  for (const Cartridge& cartridge : cartridgesIn(InkFamily::unknown)) {
    // The limit is strict: a serial of 7 characters is left out, one of 8 is kept.
    if (characterCount(cartridge.serial) > 7) selected.push_back(cartridge);
  }
  return selected;
}

}  // namespace tintwell
