/*
 * Sorts a snapshot's cartridges into titled groups in a fixed order and names a cartridge so that
 * it can be told from its siblings.
 */
#include "views/kit/ink_group.hpp"

#include <algorithm>

#include "views/kit/text_helpers.hpp"

namespace tintwell::views {

std::vector<InkGroup> inkGroups(const PrinterSnapshot& snapshot, const InkGroupTitles& titles) {
  std::vector<InkGroup> groups;
  const auto add = [&](std::string id, const QString& title, std::vector<Cartridge> cartridges) {
    // The id is fixed here while the title comes from the caller, so code that looks up a group
    // should go by the id.
    if (!cartridges.empty()) groups.push_back({std::move(id), title, std::move(cartridges)});
  };
  add("uv", titles.uv, snapshot.cartridgesIn(InkFamily::uv));
  add("specialty", titles.specialty, snapshot.cartridgesIn(InkFamily::specialtyUV));
  add("dt", titles.dtFabric, snapshot.cartridgesIn(InkFamily::dtFabric));
  add("other", titles.other, snapshot.unrecognizedCartridges());
  return groups;
}

QString nameWithSlotWhenShared(const Cartridge& cartridge, const std::vector<Cartridge>& siblings) {
  const auto sameName = std::count_if(siblings.begin(), siblings.end(),
                                      [&](const Cartridge& c) { return c.name == cartridge.name; });
  const QString name = fromUtf8(cartridge.name);
  // The count includes the cartridge itself when it is among the siblings, so 1 still means a
  // unique name.
  if (sameName < 2) return name;
  return name + QStringLiteral(" ") + QString::number(cartridge.slot);
}

}  // namespace tintwell::views
