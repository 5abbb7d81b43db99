/*
 * Checks the label and value pairs that aboutRows() derives from a PrinterSnapshot, and the
 * edition text that the dashboard derives from the same snapshot. Snapshots are plain values built
 * in memory, so no model or widget takes part. The first two tests compare whole lists, which
 * fixes the labels and their order as well as the values; the last varies cartridges and heads and
 * looks at the edition alone.
 */
#include "app/windows/about_rows.hpp"

#include <gtest/gtest.h>

#include "app_windows_fixtures.hpp"

namespace tintwell::app {
namespace {

TEST(AboutRows, BeforeThePrinterAnsweredEveryValueIsADashAndTheEditionIsTheFamilyName) {
  const std::vector<AboutRow> expected = {
      {"Edition", "O1 Omni"}, {"Name", "—"}, {"Serial", "—"}, {"Firmware", "—"}, {"MAC", "—"}};
  EXPECT_EQ(aboutRows(PrinterSnapshot{}), expected);
}

TEST(AboutRows, ShowTheReportedIdentity) {
  const std::vector<AboutRow> expected = {{"Edition", "Dual Head UV"},
                                          {"Name", "Studio O1"},
                                          {"Serial", "MXO1-2024-0042"},
                                          {"Firmware", "40.51.012.11"},
                                          {"MAC", "A4:C1:38:2F:90:11"}};
  EXPECT_EQ(aboutRows(test::identifiedPrinter()), expected);
}

TEST(AboutRows, TheEditionFollowsTheCartridgesAndHeadsInBothPlaces) {
  struct Row {
    const char* name;
    std::vector<Cartridge> cartridges;
    int heads;
    const char* about;
    const char* dashboard;
  };
  // The first row is the one where the two places differ: About falls back to the family name, the
  // dashboard line to a single space. One DT cartridge gives Dual Head DT even with one head,
  // while a cartridge whose exists is false does not count.
  const Row rows[] = {
      {"nothing reported", {}, 0, "O1 Omni", " "},
      {"a DT cartridge on two heads",
       {test::cartridge(1, 1, "DT Cyan", InkFamily::dtFabric)},
       2,
       "Dual Head DT",
       "Dual Head DT"},
      {"a DT cartridge on one head",
       {test::cartridge(1, 1, "DT Cyan", InkFamily::dtFabric)},
       1,
       "Dual Head DT",
       "Dual Head DT"},
      {"no cartridge, two heads", {}, 2, "Dual Head UV", "Dual Head UV"},
      {"no cartridge, one head", {}, 1, "Single Head UV", "Single Head UV"},
      {"only a removed DT cartridge, one head",
       {test::cartridge(1, 1, "DT Cyan", InkFamily::dtFabric, false)},
       1,
       "Single Head UV",
       "Single Head UV"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrinterSnapshot snapshot;
    snapshot.cartridges = row.cartridges;
    snapshot.heads.resize(static_cast<std::size_t>(row.heads));
    EXPECT_EQ(aboutRows(snapshot).front().value, QString::fromUtf8(row.about));
    EXPECT_EQ(dashboardEditionLine(snapshot.edition()), QString::fromUtf8(row.dashboard));
  }
}

}  // namespace
}  // namespace tintwell::app
