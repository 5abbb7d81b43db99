/*
 * Turns a printer snapshot into the label and value texts of the About details. One lookup names
 * the edition and gives an empty text for an unknown one; its two callers each put their own
 * fallback there.
 */
#include "app/windows/about_rows.hpp"

#include "views/kit/display_text.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::app {
namespace {

QString knownEdition(InkFamily edition) {
  switch (edition) {
    case InkFamily::uv:
      return QStringLiteral("Single Head UV");
    case InkFamily::specialtyUV:
      return QStringLiteral("Dual Head UV");
    case InkFamily::dtFabric:
      return QStringLiteral("Dual Head DT");
    case InkFamily::unknown:
      break;
  }
  return {};
}

// For text fields that are empty until the printer has reported them.
QString orDash(const std::string& text) {
  return text.empty() ? views::absentText() : views::fromUtf8(text);
}

}  // namespace

QString aboutEditionText(InkFamily edition) {
  const QString known = knownEdition(edition);
  return known.isEmpty() ? QStringLiteral("O1 Omni") : known;
}

QString dashboardEditionLine(InkFamily edition) {
  const QString known = knownEdition(edition);
  return known.isEmpty() ? QStringLiteral(" ") : known;
}

std::vector<AboutRow> aboutRows(const PrinterSnapshot& snapshot) {
  // The number and order of the rows must not depend on the snapshot: the About sheet creates its
  // labels from an empty one and later fills them by index.
  return {
      {QStringLiteral("Edition"), aboutEditionText(snapshot.edition())},
      {QStringLiteral("Name"), orDash(snapshot.deviceName)},
      {QStringLiteral("Serial"), orDash(snapshot.serialNumber)},
      {QStringLiteral("Firmware"), orDash(snapshot.firmwareVersion)},
      {QStringLiteral("MAC"), orDash(snapshot.macAddress)},
  };
}

}  // namespace tintwell::app
