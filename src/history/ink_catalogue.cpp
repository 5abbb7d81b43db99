/*
 * Answers lookups on the ink catalogue: by code, by family in display order, and whether an ink is
 * white. Most of the code runs at compile time: the static_asserts check the table's rows against
 * each other and against the key lists, and the name lists are built from it. The runtime
 * functions lean on those checks and do not validate rows themselves, so a bad edit to the table
 * stops the build.
 */
#include "history/ink_catalogue.hpp"

#include "base/enum_texts.hpp"

namespace tintwell {
namespace {

// In the order of InkFamily, because rawValue indexes it by the enum value.
constexpr std::array<std::string_view, 4> familyTexts = {"uv", "specialtyUV", "dtFabric",
                                                         "unknown"};
static_assert(familyTexts.size() == enumCount(InkFamily::unknown));

// What the lookups below rely on, checked once here rather than at every call.

constexpr bool keysAreTheirRowIndex() {
  for (std::size_t i = 0; i < inkCatalogue.size(); ++i) {
    const auto& key = inkCatalogue[i].key;
    const bool keyed = i < allCartridgeInventoryKeys.size();
    if (keyed != key.has_value()) return false;
    if (keyed && (*key != allCartridgeInventoryKeys[i] || inkCatalogue[i].keyText.empty())) {
      return false;
    }
  }
  return true;
}
static_assert(keysAreTheirRowIndex());

// Every priced ink needs a family, capacity, default price and at least one slot, and its key text
// must be "UV-" followed by its abbreviation.
constexpr bool inksHaveTheirFacts() {
  for (const InkCostKey key : allInkCostKeys) {
    const InkCatalogueEntry& ink = catalogueEntry(key);
    const std::string_view prefix = "UV-";
    if (!ink.keyText.starts_with(prefix) || ink.keyText.substr(prefix.size()) != ink.abbreviation) {
      return false;
    }
    if (!ink.family || !ink.capacityMl || !ink.defaultPrice || ink.slots.count == 0) return false;
  }
  return true;
}
static_assert(inksHaveTheirFacts());

// Each slot of a job's ink arrays belongs to one priced ink.
constexpr bool slotsHaveOneInkEach() {
  // Counts the owners of each slot. A count of 0 is a gap and 2 an overlap, and either fails the
  // check.
  std::array<int, inkSlotCount> owners{};
  for (std::size_t i = 0; i < inkCatalogue.size(); ++i) {
    const InkSlots slots = inkCatalogue[i].slots;
    if (slots.count != 0 && i >= allInkCostKeys.size()) return false;
    if (slots.first + slots.count > inkSlotCount) return false;
    for (std::size_t s = slots.first; s < slots.first + slots.count; ++s) ++owners[s];
  }
  for (const int owner : owners) {
    if (owner != 1) return false;
  }
  return true;
}
static_assert(slotsHaveOneInkEach());

// Compares each row with the later ones, which covers every pair once. Codes are empty or two
// characters long, and a road of 0 stands for no position in the dual-head printer, so empty codes
// and channels and road 0 may repeat.
constexpr bool codesAndChannelsAreUnique() {
  for (std::size_t i = 0; i < inkCatalogue.size(); ++i) {
    const InkCatalogueEntry& a = inkCatalogue[i];
    if (!a.studioChannel.empty() && a.slots.count == 0) return false;
    // The dual-head UV printer holds UV inks only.
    if (a.dualUVPosition.road != 0 && a.family != InkFamily::uv &&
        a.family != InkFamily::specialtyUV) {
      return false;
    }
    for (const std::string_view code : a.codes) {
      if (!code.empty() && code.size() != 2) return false;
    }
    for (std::size_t j = i + 1; j < inkCatalogue.size(); ++j) {
      const InkCatalogueEntry& b = inkCatalogue[j];
      for (const std::string_view code : a.codes) {
        if (!code.empty() && (code == b.codes[0] || code == b.codes[1])) return false;
      }
      if (!a.studioChannel.empty() && a.studioChannel == b.studioChannel) return false;
      if (a.dualUVPosition.road != 0 && a.dualUVPosition.road == b.dualUVPosition.road &&
          a.dualUVPosition.slot == b.dualUVPosition.slot) {
        return false;
      }
    }
  }
  return true;
}
static_assert(codesAndChannelsAreUnique());

// Rows without a family are not counted, since an empty optional equals no family.
constexpr std::size_t inkCount(InkFamily family) {
  std::size_t count = 0;
  for (const InkCatalogueEntry& ink : inkCatalogue) count += ink.family == family ? 1 : 0;
  return count;
}

// The display orders of a family are 0, 1, ... each once, and its names differ.
constexpr bool familiesAreInOrder() {
  for (std::size_t i = 0; i < inkCatalogue.size(); ++i) {
    const InkCatalogueEntry& a = inkCatalogue[i];
    if (!a.family) continue;
    // Orders below the count that never repeat must fill the whole range: three inks can only have
    // 0, 1 and 2.
    if (a.displayOrder >= inkCount(*a.family)) return false;
    for (std::size_t j = i + 1; j < inkCatalogue.size(); ++j) {
      const InkCatalogueEntry& b = inkCatalogue[j];
      if (b.family != a.family) continue;
      if (b.displayOrder == a.displayOrder || b.name == a.name) return false;
    }
  }
  return true;
}
static_assert(familiesAreInOrder());

// Puts each name at its display order. The assertion above guarantees that every index is in range
// and every element gets filled.
template <InkFamily family>
constexpr auto namesInDisplayOrder() {
  std::array<std::string_view, inkCount(family)> names{};
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    if (ink.family == family) names[ink.displayOrder] = ink.name;
  }
  return names;
}

constexpr auto uvOrder = namesInDisplayOrder<InkFamily::uv>();
constexpr auto specialtyOrder = namesInDisplayOrder<InkFamily::specialtyUV>();
constexpr auto dtOrder = namesInDisplayOrder<InkFamily::dtFabric>();

}  // namespace

std::string_view rawValue(InkFamily family) {
  return familyTexts[static_cast<std::size_t>(family)];
}

std::optional<InkFamily> inkFamilyFromRawValue(std::string_view text) {
  return enumFromText<InkFamily>(familyTexts, text);
}

const InkCatalogueEntry* inkWithCode(std::string_view code) {
  // Rows may leave a code empty, and an empty query would match the first such row.
  if (code.empty()) return nullptr;
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    if (code == ink.codes[0] || code == ink.codes[1]) return &ink;
  }
  return nullptr;
}

// The spans view arrays at namespace scope, so they stay valid for the whole run. The unknown
// family gets an empty span.
std::span<const std::string_view> inkFamilyOrder(InkFamily family) {
  switch (family) {
    case InkFamily::uv:
      return uvOrder;
    case InkFamily::specialtyUV:
      return specialtyOrder;
    case InkFamily::dtFabric:
      return dtOrder;
    case InkFamily::unknown:
      break;
  }
  return {};
}

// An exact match of family and name decides at once. Otherwise the name counts as white only if
// every row bearing it is white: one white and one non-white row give false, as does a name found
// nowhere.
bool inkIsWhite(InkFamily family, std::string_view name) {
  bool named = false;
  bool allWhite = true;
  for (const InkCatalogueEntry& ink : inkCatalogue) {
    if (ink.name != name) continue;
    if (ink.family == family) return ink.isWhite;
    named = true;
    allWhite = allWhite && ink.isWhite;
  }
  return named && allWhite;
}

}  // namespace tintwell
