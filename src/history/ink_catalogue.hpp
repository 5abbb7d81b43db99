#pragma once

// Every supply the printer and Studio name, in one table: the ten UV inks, the moisturizing
// fluid, the waste tank and the DT inks. Keys, names, codes, display order, capacities, prices
// and slots are all read from here, so that a new ink is one new row.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "history/ink_keys.hpp"

namespace tintwell {

// The family of an ink, and also the printer's edition: uv the single-head UV printer,
// specialtyUV the dual-head UV one, dtFabric the dual-head DT one, unknown not known yet.
enum class InkFamily { uv, specialtyUV, dtFabric, unknown };
std::string_view rawValue(InkFamily family);
std::optional<InkFamily> inkFamilyFromRawValue(std::string_view text);

// A job reports ink per printer slot, in microlitres.
inline constexpr std::size_t inkSlotCount = 12;

// The run of slots of a job's ink arrays that one ink fills.
struct InkSlots {
  std::size_t first = 0;
  std::size_t count = 0;
};

// A cartridge's place: its ink path and its position in it, both from 1; 0 and 0 for none.
struct InkPosition {
  int road = 0;
  int slot = 0;
};

struct InkCatalogueEntry {
  std::optional<CartridgeInventoryKey> key;  // none for the DT inks, which are not stocked
  std::string_view keyText;                  // the key's raw value: its identity and JSON form
  std::string_view abbreviation;  // the raw value without "UV-", which the printer may report
  std::string_view name;          // as shown, and as the state machine names the cartridge
  std::array<std::string_view, 2> codes;  // the printer's two-letter codes, as in a serial
  std::optional<InkFamily> family;        // none for the fluid and the waste tank
  std::size_t displayOrder = 0;           // place among the family's inks
  bool isWhite = false;
  std::optional<double> capacityMl;    // of a full cartridge or tank
  std::optional<double> defaultPrice;  // per cartridge, no currency
  InkSlots slots;
  std::string_view studioChannel;  // Studio's name for the ink in its volume estimates
  InkPosition dualUVPosition;      // where the dual-head UV printer holds it
};

namespace ink_catalogue_rows {

using enum CartridgeInventoryKey;
using enum InkFamily;
inline constexpr std::nullopt_t none = std::nullopt;
inline constexpr bool white = true;
inline constexpr bool notWhite = false;

// The twelve stock keys come first, in key order, so that a key is also its row's index. What
// the lookups rely on (that order, one ink per slot, codes that differ, display orders 0, 1, ...
// in each family) is checked when ink_catalogue.cpp compiles. Both codes are written out:
// GCC 12 cannot read an omitted one in a constant expression.
// clang-format off
inline constexpr std::array<InkCatalogueEntry, 17> rows = {{
//   key    key text  abbr.  name                  codes         family       order  white     ml    price  slots    Studio    dual UV
    {uvC,   "UV-C",   "C",   "Cyan",               {"UC", ""},   uv,          0,     notWhite, 125,  19.99, {0, 1},  "Ink_C",  {1, 1}},
    {uvM,   "UV-M",   "M",   "Magenta",            {"UM", ""},   uv,          1,     notWhite, 125,  19.99, {1, 1},  "Ink_M",  {1, 2}},
    {uvY,   "UV-Y",   "Y",   "Yellow",             {"UY", ""},   uv,          2,     notWhite, 125,  19.99, {2, 1},  "Ink_Y",  {1, 3}},
    {uvK,   "UV-K",   "K",   "Black",              {"UK", ""},   uv,          3,     notWhite, 125,  19.99, {3, 1},  "Ink_K",  {1, 4}},
    {uvV,   "UV-V",   "V",   "Varnish",            {"UV", ""},   uv,          5,     notWhite, 125,  22.99, {4, 1},  "Ink_V",  {1, 5}},
    // Not white ink by the cartridge test: on the UV printers only the specialty whites are.
    {uvW,   "UV-W",   "W",   "White",              {"UW", ""},   uv,          4,     notWhite, 125,  19.99, {5, 1},  "Ink_W",  {1, 6}},
    {uvFY,  "UV-FY",  "FY",  "Fluorescent Yellow", {"UH", ""},   specialtyUV, 0,     notWhite, 125,  28.99, {6, 1},  "Ink_VY", {2, 1}},
    {uvFR,  "UV-FR",  "FR",  "Fluorescent Red",    {"UR", ""},   specialtyUV, 1,     notWhite, 125,  28.99, {7, 1},  "Ink_VR", {2, 2}},
    {uvFW,  "UV-FW",  "FW",  "Flexible White",     {"US", ""},   specialtyUV, 2,     white,    290,  34.99, {8, 2},  "Ink_SW", {2, 3}},
    {uvRW,  "UV-RW",  "RW",  "Rigid White",        {"UD", ""},   specialtyUV, 3,     white,    290,  34.99, {10, 2}, "Ink_HW", {2, 5}},
    // A fluid tank counts this much unless the printer reports its size.
    {moist, "moist",  "",    "Moisturizing Fluid", {"", ""},     none,        0,     notWhite, 125,  none,  {},      "",       {}},
    {waste, "waste",  "",    "Waste Tank",         {"", ""},     none,        0,     notWhite, none, none,  {},      "",       {}},
    {none,  "",       "",    "Cyan",               {"DC", ""},   dtFabric,    0,     notWhite, none, none,  {},      "",       {}},
    {none,  "",       "",    "Magenta",            {"DM", ""},   dtFabric,    1,     notWhite, none, none,  {},      "",       {}},
    {none,  "",       "",    "Yellow",             {"DY", ""},   dtFabric,    2,     notWhite, none, none,  {},      "",       {}},
    {none,  "",       "",    "Black",              {"DK", ""},   dtFabric,    3,     notWhite, none, none,  {},      "",       {}},
    {none,  "",       "",    "White",              {"DW", "DS"}, dtFabric,    4,     white,    none, none,  {},      "",       {}},
}};
// clang-format on

}  // namespace ink_catalogue_rows

inline constexpr const auto& inkCatalogue = ink_catalogue_rows::rows;

constexpr const InkCatalogueEntry& catalogueEntry(CartridgeInventoryKey key) {
  return inkCatalogue[static_cast<std::size_t>(key)];
}
constexpr const InkCatalogueEntry& catalogueEntry(InkCostKey key) {
  return catalogueEntry(inventoryKey(key));
}

// The ink of a two-letter printer code ("UC", "DS"), compared exactly; nothing for any other
// text.
const InkCatalogueEntry* inkWithCode(std::string_view code);

// How many printer codes a family's inks have.
constexpr std::size_t inkCodeCount(InkFamily family) {
  std::size_t count = 0;
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    if (ink.family != family) continue;
    for (const std::string_view code : ink.codes) count += code.empty() ? 0 : 1;
  }
  return count;
}

// The ink names of a family in display order (none for `unknown`).
std::span<const std::string_view> inkFamilyOrder(InkFamily family);

// Whether a cartridge of this family and name holds white ink: when the family has an ink of
// that name, that ink says; otherwise the name must name only white inks. So "Rigid White" is
// white ink on any printer, and "White" only on the DT one. Exact, case-sensitive names.
bool inkIsWhite(InkFamily family, std::string_view name);

}  // namespace tintwell
