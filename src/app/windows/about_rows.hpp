#pragma once

#include <QString>
#include <vector>

#include "history/ink_catalogue.hpp"
#include "printer/printer_snapshot.hpp"

namespace tintwell::app {

// One label and value of the About sheet's details.
struct AboutRow {
  QString label;
  QString value;
  bool operator==(const AboutRow&) const = default;
};

// Edition, Name, Serial, Firmware and MAC of the printer, "—" for what it has not reported.
std::vector<AboutRow> aboutRows(const PrinterSnapshot& snapshot);

// The edition's name in the About sheet: "O1 Omni" while it is unknown.
QString aboutEditionText(InkFamily edition);
// The edition line under the dashboard's title: a single space while it is unknown, so that
// the line keeps its height.
QString dashboardEditionLine(InkFamily edition);

}  // namespace tintwell::app
