/*
 * Small builder functions fill one cartridge, tank, head or history record each, and the snapshot
 * functions combine them into whole printer states. reachableSnapshot is the base of uvSnapshot
 * and dtSnapshot, and dualUVSnapshot starts from uvSnapshot, so an edit to a lower one also
 * changes those built on it. Each call returns a fresh object that a test may change freely. The
 * functions are inline, so several test files can include the header.
 */
#pragma once

// Printer snapshots and history records for the Dashboard and Tank Information tests and
// scenes: one snapshot per printer edition, and an empty one.

#include <QString>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/instant.hpp"
#include "history/cartridge_change_record.hpp"
#include "history/completed_job_record.hpp"
#include "history/ink_keys.hpp"
#include "printer/printer_snapshot.hpp"

// Readable test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
// PrintTo has to stand in QString's own namespace, since GoogleTest finds it by argument-dependent
// lookup.
QT_END_NAMESPACE

namespace tintwell::views::test {

// 5 Mar 2026 13:07:09 UTC.
inline const Instant fixtureInstant = instantFromUnixMicroseconds(1'772'716'029'000'000);

inline Cartridge cartridge(int road, int slot, std::string name, InkFamily family,
                           std::string serial, std::optional<double> percent,
                           std::optional<double> remainMl = std::nullopt,
                           std::optional<double> fullMl = std::nullopt, bool exists = true) {
  Cartridge c;
  c.road = road;
  c.slot = slot;
  c.name = std::move(name);
  c.family = family;
  c.serial = std::move(serial);
  c.percent = percent;
  c.exists = exists;
  // The flag is derived here, so it cannot disagree with the percentage: 7 and 9 count as low, 10
  // does not, and a cartridge without a reading is not low.
  c.isLow = percent && *percent < 10;
  c.remainMl = remainMl;
  c.fullMl = fullMl;
  return c;
}

// Here exists comes before the serial, unlike in cartridge(), where it is the last parameter.
inline FluidTank fluid(int index, std::optional<double> percent, bool exists = true,
                       std::string serial = {}, std::optional<double> remainMl = std::nullopt,
                       std::optional<double> fullMl = std::nullopt) {
  FluidTank t;
  t.index = index;
  t.percent = percent;
  t.exists = exists;
  t.serial = std::move(serial);
  t.remainMl = remainMl;
  t.fullMl = fullMl;
  return t;
}

inline PrintHead head(int road, double celsius, std::optional<std::int64_t> workState) {
  return {road, celsius, workState};
}

// A printer that answers: idle, checked at the fixture instant, with room readings.
inline PrinterSnapshot reachableSnapshot() {
  PrinterSnapshot s;
  s.link = LinkPhase::reachable;
  s.reachable = true;
  s.status = PrinterActivity::idle;
  s.lastSuccessfulCheck = fixtureInstant;
  s.ambientCelsius = 23.4;
  s.ambientHumidity = 62.5;
  s.workingSeconds = 3725;
  s.wasteTankPresent = true;
  return s;
}

// The single-head UV printer: six UV inks, one fluid tank.
inline PrinterSnapshot uvSnapshot() {
  PrinterSnapshot s = reachableSnapshot();
  s.deviceName = "O1 Omni";
  s.heads = {head(1, 41.5, 1)};
  // The millilitres agree with the percentages: 102.5 of 125 is 82%. Yellow at 7 comes out low,
  // Magenta has an amount left but no full amount, and Varnish is a slot without a cartridge, so
  // it has no serial or reading either.
  s.cartridges = {
      cartridge(1, 1, "Cyan", InkFamily::uv, "O1A000UC0001", 82, 102.5, 125),
      cartridge(1, 2, "Magenta", InkFamily::uv, "O1A000UM0002", 64, 80.02, std::nullopt),
      cartridge(1, 3, "Yellow", InkFamily::uv, "O1A000UY0003", 7, 8.75, 125),
      cartridge(1, 4, "Black", InkFamily::uv, "O1A000UK0004", 100, 125, 125),
      cartridge(1, 5, "White", InkFamily::uv, "O1A000UW0005", 45, 56.3, 125),
      cartridge(1, 6, "Varnish", InkFamily::uv, "", std::nullopt, std::nullopt, std::nullopt,
                false),
  };
  s.fluids = {fluid(1, 71, true, "O1A000MF0001", 88.8, 125)};
  return s;
}

// The dual-head UV printer: UV inks on the first path, specialty inks on the second, and two
// fluid tanks.
inline PrinterSnapshot dualUVSnapshot() {
  PrinterSnapshot s = uvSnapshot();
  // The two temperatures lie on either side of 41.95, so to one decimal they read 42.0 and 41.9.
  s.heads = {head(1, 41.96, 1), head(2, 41.94, 2)};
  s.cartridges.push_back(
      cartridge(2, 1, "Fluorescent Yellow", InkFamily::specialtyUV, "O1B000UH0011", 55, 68.8, 125));
  s.cartridges.push_back(
      cartridge(2, 2, "Fluorescent Red", InkFamily::specialtyUV, "O1B000UR0012", 30, 37.5, 125));
  s.cartridges.push_back(
      cartridge(2, 3, "Flexible White", InkFamily::specialtyUV, "O1B000US0013", 90, 261, 290));
  // The percentage is above 100 although 290 of 290 ml is exactly full, and slot 4 on this path is
  // left out.
  s.cartridges.push_back(
      cartridge(2, 5, "Rigid White", InkFamily::specialtyUV, "O1B000UD0015", 104, 290, 290));
  // Heads and tanks are replaced, while the cartridges above are added to the six UV ones. The
  // second tank is present but has no serial.
  s.fluids = {fluid(1, 71, true, "O1A000MF0001", 88.8, 125), fluid(2, 12.5, true, "", 15.6, 125)};
  s.jobName = "Coasters";
  s.jobProgress = 42.5;
  s.status = PrinterActivity::processing;
  return s;
}

// The dual-head DT printer: fabric inks with two whites, no fluid tanks reported.
inline PrinterSnapshot dtSnapshot() {
  PrinterSnapshot s = reachableSnapshot();
  s.heads = {head(1, 38.2, 1), head(2, 38.6, 3)};
  // The two whites share name and family, so only slot, serial and amounts tell them apart. Black
  // at 9 falls under the low limit of 10.
  s.cartridges = {
      cartridge(1, 1, "Cyan", InkFamily::dtFabric, "O1C000DC0001", 50, 250, 500),
      cartridge(1, 2, "Magenta", InkFamily::dtFabric, "O1C000DM0002", 48, 240, 500),
      cartridge(1, 3, "Yellow", InkFamily::dtFabric, "O1C000DY0003", 52, 260, 500),
      cartridge(1, 4, "Black", InkFamily::dtFabric, "O1C000DK0004", 9, 45, 500),
      cartridge(1, 5, "White", InkFamily::dtFabric, "O1C000DW0005", 60, 300, 500),
      cartridge(1, 6, "White", InkFamily::dtFabric, "O1C000DS0006", 61, 305, 500),
  };
  s.alarms = {{"5027", "warning", "Waste ink tank almost full"}};
  return s;
}

// A printer never reached: nothing reported.
inline PrinterSnapshot emptySnapshot() {
  PrinterSnapshot s;
  s.link = LinkPhase::needsAddress;
  return s;
}

inline CartridgeChangeRecord change(std::string id, Instant date, CartridgeChangeKind kind,
                                    std::string colorKey, std::string newSerial) {
  CartridgeChangeRecord r;
  r.id = std::move(id);
  r.date = date;
  r.kind = kind;
  // The key is copied here before the next line moves from it; the other way round, the display
  // name would come from a moved-from string.
  r.displayName = colorKey;
  r.colorKey = std::move(colorKey);
  r.newSerial = std::move(newSerial);
  return r;
}

inline CompletedJobRecord job(std::string taskID, std::optional<std::string> mode) {
  CompletedJobRecord j;
  j.taskID = std::move(taskID);
  j.processingMode = std::move(mode);
  return j;
}

}  // namespace tintwell::views::test
