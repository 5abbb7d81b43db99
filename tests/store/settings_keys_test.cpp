// Every settings key: what a save stores (row and user-default copy), and what a load makes of
// a stored text, a missing row and the user-default fallback.
#include "store/settings_keys.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/database_error.hpp"
#include "store/settings_store.hpp"
#include "store/store_test_support.hpp"
#include "support/instants.hpp"

namespace tintwell::store {
namespace {

using test_support::MemoryUserDefaults;
using test_support::RawDatabase;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;
using tintwell::test_support::utc;

// Three views of one database: the tests save and load through the store, put texts straight into
// its database with storeRow, and read rows back through a separate raw connection. Comparing the
// raw row with the store's own result keeps an encoding mistake from being hidden by a matching
// decoding mistake.
class SettingsKeysTest : public ::testing::Test {
 protected:
  // The store is given references to the folder's path, the user defaults and the secrets, and the
  // raw database is given the path the store's database reports, so each initializer relies on
  // members that are already built.
  SettingsKeysTest()
      : store(defaults, secrets, StorageLocations::below(folder.path())),
        raw(store.database().path()) {}

  // Gives nullopt when the key has no row, which the tests keep apart from a row holding an empty
  // text. The key goes into the SQL between single quotes without escaping, so it must not contain
  // a quote itself.
  std::optional<std::string> row(std::string_view key) {
    const auto rows = raw.rows("SELECT value FROM settings WHERE key = '" + std::string(key) + "'");
    if (rows.empty()) return std::nullopt;
    // The raw reader puts the value's type before it, and the five characters of that prefix are
    // cut off. A result shorter than five characters would make substr throw std::out_of_range and
    // fail the test.
    return rows.at(0).at(0).substr(5);  // without "text:"
  }
  // Writes past the save methods and their encoding, so that malformed texts such as "broken" or
  // "v1" can be stored. With nullopt the key is left without a row, which the cases for a missing
  // row depend on when an earlier case has stored one.
  void storeRow(std::string_view key, std::optional<std::string> text) {
    store.database().setSetting(key, text);
  }

  // The order of these members matters: they are built from top to bottom, so folder, defaults and
  // secrets must stay above store, and store above raw. Destruction runs the other way, so raw and
  // store are gone before the folder is.
  TemporaryFolder folder;
  MemoryUserDefaults defaults;
  ScriptedSecretStore secrets;
  SettingsStore store;
  RawDatabase raw;
};

// The loaded value of a key, written out so that one table can hold every key's cases.
std::string loaded(SettingsStore& store, std::string_view key) {
  using namespace settingsKey;
  const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  // Writes a map as key=text pairs parted by commas, in the map's own order; an empty map gives an
  // empty string. The expected texts rely on keys sorted by bytes, where capitals come first, as
  // in "UV-M=-4,moist=3".
  const auto joined = [](const auto& map, auto&& text) {
    std::string out;
    for (const auto& [k, v] : map) out += (out.empty() ? "" : ",") + k + "=" + text(v);
    return out;
  };
  // Each key constant compares as its name, and each branch calls that key's own load. A key added
  // to the case table also needs a branch here, or its cases get "unknown key" and fail.
  if (key == host) return store.loadHost();
  if (key == cartridgeGalleryExpanded) return flag(store.loadCartridgeGalleryExpanded());
  if (key == includeInkUsageEstimates) return flag(store.loadIncludeInkUsageEstimates());
  if (key == allowCartridgeRefillReset) return flag(store.loadAllowCartridgeRefillReset());
  if (key == suppressInkLowAlerts) return flag(store.loadSuppressInkLowAlerts());
  if (key == hideNozzleChecksInJobs) return flag(store.loadHideNozzleChecksInJobs());
  if (key == inkSupplyTrackingStarted) return flag(store.loadInkSupplyTrackingStarted());
  if (key == temperatureUnit) return std::string(rawValue(store.loadTemperatureUnit()));
  if (key == inkSupplyAlertLevel) return std::to_string(store.loadInkSupplyAlertLevel());
  if (key == studioLogParserVersion) return std::to_string(store.loadStudioLogParserVersion());
  if (key == dismissedInkSupplyAlerts) {
    std::string out;
    for (const auto& k : store.loadDismissedInkSupplyAlerts()) out += (out.empty() ? "" : ",") + k;
    return out;
  }
  // The remaining amount is written only when it is present, so "UM=S2" shows an absent amount and
  // not a zero one.
  if (key == knownCartridgeSerials) {
    return joined(store.loadKnownCartridgeSerials(), [](const KnownCartridgeSerial& s) {
      return s.serial + (s.remainMl ? "/" + formatShortest(*s.remainMl) : "");
    });
  }
  // The tank key inside the record is written beside the map's key, so a mix-up of the two shows.
  // The date is in seconds since 1970, although the stored JSON counts from the start of 2001:
  // 757382400 stored plus 978307200 gives 1735689600.
  if (key == cartridgeRefillResets) {
    return joined(store.loadCartridgeRefillResets(), [](const CartridgeRefillReset& r) {
      return r.tankKey + "@" + formatShortest(unixSeconds(r.date)) + "/" +
             formatShortest(r.startingMl);
    });
  }
  // A missing date is written as "none", since any number could be a real date, including 0.
  if (key == initialSetupDate) {
    const auto date = store.loadInitialSetupDate();
    return date ? formatShortest(unixSeconds(*date)) : "none";
  }
  // The built-in price table gets a name here, so the expected texts need not repeat its prices.
  // Only a table equal to it in full is named; a stored {"UV-C":7} comes out as "UV-C=7", without
  // the default prices mixed in.
  if (key == cartridgeCosts) {
    const InkPriceTable costs = store.loadCartridgeCosts();
    if (costs == defaultInkPrices()) return "default prices";
    return joined(costs, [](double price) { return formatShortest(price); });
  }
  if (key == cartridgeInventoryOnHand) {
    return joined(store.loadCartridgeInventoryOnHand(),
                  [](std::int64_t count) { return std::to_string(count); });
  }
  // A snapshot without any value set is named in words; others are shown as JSON. That JSON has
  // its dates in seconds since 1970, unlike the text the store keeps.
  if (key == maintenanceSnapshot) {
    const MaintenanceSnapshot snapshot = store.loadMaintenance();
    return snapshot == MaintenanceSnapshot{}
               ? "all absent"
               : snapshot.toJSON(DateCoding::secondsSince1970).jsonText();
  }
  // Only the dates are written, enough to show which samples were accepted. The counters are
  // compared in full by SavedValuesReadBackAsTheyWere.
  if (key == maintenanceCounterSamples) {
    std::string out;
    for (const auto& sample : store.loadMaintenanceCounterSamples()) {
      out += (out.empty() ? "" : ",") + formatShortest(unixSeconds(sample.date));
    }
    return out;
  }
  if (key == studioLogFileMTimes) {
    return joined(store.loadStudioLogFileMTimes(),
                  [](double time) { return formatShortest(time); });
  }
  return "unknown key";
}

// Without a row or a user default, every load gives the default the table declares.
TEST_F(SettingsKeysTest, AFreshStoreLoadsTheDeclaredDefaults) {
  using namespace settingsKey;
  // The fixture is new for each test, so neither a row nor a user default exists yet. Each load is
  // compared with what its key declares, which catches a load that carries a different default of
  // its own.
  EXPECT_EQ(store.loadHost(), host.defaultValue());
  EXPECT_EQ(store.loadCartridgeGalleryExpanded(), cartridgeGalleryExpanded.defaultValue());
  EXPECT_EQ(store.loadIncludeInkUsageEstimates(), includeInkUsageEstimates.defaultValue());
  EXPECT_EQ(store.loadAllowCartridgeRefillReset(), allowCartridgeRefillReset.defaultValue());
  EXPECT_EQ(store.loadSuppressInkLowAlerts(), suppressInkLowAlerts.defaultValue());
  EXPECT_EQ(store.loadHideNozzleChecksInJobs(), hideNozzleChecksInJobs.defaultValue());
  EXPECT_EQ(store.loadInkSupplyTrackingStarted(), inkSupplyTrackingStarted.defaultValue());
  EXPECT_EQ(store.loadTemperatureUnit(), temperatureUnit.defaultValue());
  EXPECT_EQ(store.loadInkSupplyAlertLevel(), inkSupplyAlertLevel.defaultValue());
  EXPECT_EQ(store.loadStudioLogParserVersion(), studioLogParserVersion.defaultValue());
  EXPECT_EQ(store.loadDismissedInkSupplyAlerts(), dismissedInkSupplyAlerts.defaultValue());
  EXPECT_EQ(store.loadKnownCartridgeSerials(), knownCartridgeSerials.defaultValue());
  EXPECT_EQ(store.loadCartridgeRefillResets(), cartridgeRefillResets.defaultValue());
  EXPECT_EQ(store.loadInitialSetupDate(), initialSetupDate.defaultValue());
  EXPECT_EQ(store.loadCartridgeCosts(), cartridgeCosts.defaultValue());
  EXPECT_EQ(store.loadCartridgeInventoryOnHand(), cartridgeInventoryOnHand.defaultValue());
  EXPECT_EQ(store.loadMaintenance(), maintenanceSnapshot.defaultValue());
  EXPECT_EQ(store.loadMaintenanceCounterSamples(), maintenanceCounterSamples.defaultValue());
  EXPECT_EQ(store.loadStudioLogFileMTimes(), studioLogFileMTimes.defaultValue());
  // The declared defaults themselves, as the settings window first shows them.
  EXPECT_TRUE(cartridgeGalleryExpanded.defaultValue());
  // Literal values are needed here because the comparisons above follow defaultValue() and would
  // still pass if a declared default were changed by mistake.
  EXPECT_EQ(inkSupplyAlertLevel.defaultValue(), 3);
  EXPECT_EQ(temperatureUnit.defaultValue(), TemperatureUnit::celsius);
  EXPECT_EQ(cartridgeCosts.defaultValue(), defaultInkPrices());
}

// Pins which texts count as readable and what replaces the others. Flags take "1" and any spelling
// of true, and "yes" is false even for the gallery, whose default is true. Units are
// case-sensitive, so "Fahrenheit" gives celsius. An alert level below zero becomes 0, while text
// that is no whole number, or one too large, gives the default 3.
TEST_F(SettingsKeysTest, EachKeyReadsItsStoredTextOrFallsBack) {
  using namespace settingsKey;
  // Stands for a key without a row, which differs from an empty text: a host stored as "" loads as
  // "" despite the user default, and only the missing row lets "fallback" through.
  const std::optional<std::string> missing;
  const struct Case {
    std::string_view key;
    // A readable text wins over the user default, so a gallery row of "0" gives false although the
    // default says true. For dates, prices and file times an unreadable text falls through to the
    // user default: "soon" with 1.5 gives 978307200 + 1.5 = 978307201.5.
    std::optional<std::string> text;
    // Takes effect only for the keys listed in mirrors below; for another key the loop would
    // ignore it. The user default is checked as well: an infinite date gives "none", and file
    // times that are not UTF-8 give an empty table.
    std::optional<DefaultsValue> userDefault;
    // Written in the form that loaded() gives. Numbered stock keys are added up and zero counts
    // dropped: moist-1 with 2 and moist-2 with 1 become moist=3, UV-C with 0 disappears, and UV-M
    // keeps its -4.
    std::string expected;
  } cases[] = {
      {host, "printer.local", std::nullopt, "printer.local"},
      {host, "", DefaultsValue(std::string("fallback")), ""},
      {host, missing, DefaultsValue(std::string("fallback")), "fallback"},
      {host, missing, std::nullopt, ""},
      {cartridgeGalleryExpanded, missing, std::nullopt, "true"},
      {cartridgeGalleryExpanded, missing, DefaultsValue(false), "false"},
      {cartridgeGalleryExpanded, missing, DefaultsValue(std::string("false")), "false"},
      {cartridgeGalleryExpanded, "0", DefaultsValue(true), "false"},
      {cartridgeGalleryExpanded, "True", DefaultsValue(false), "true"},
      {cartridgeGalleryExpanded, "yes", std::nullopt, "false"},
      {includeInkUsageEstimates, missing, std::nullopt, "false"},
      {includeInkUsageEstimates, "1", std::nullopt, "true"},
      {allowCartridgeRefillReset, "TRUE", std::nullopt, "true"},
      {suppressInkLowAlerts, "0", std::nullopt, "false"},
      {hideNozzleChecksInJobs, "1", std::nullopt, "true"},
      {inkSupplyTrackingStarted, "", std::nullopt, "false"},
      {temperatureUnit, "fahrenheit", std::nullopt, "fahrenheit"},
      {temperatureUnit, "Fahrenheit", std::nullopt, "celsius"},
      {temperatureUnit, missing, std::nullopt, "celsius"},
      {inkSupplyAlertLevel, missing, std::nullopt, "3"},
      {inkSupplyAlertLevel, "7", std::nullopt, "7"},
      {inkSupplyAlertLevel, "-2", std::nullopt, "0"},
      {inkSupplyAlertLevel, "+5", std::nullopt, "5"},
      {inkSupplyAlertLevel, "abc", std::nullopt, "3"},
      {inkSupplyAlertLevel, " 5", std::nullopt, "3"},
      {inkSupplyAlertLevel, "5.0", std::nullopt, "3"},
      {inkSupplyAlertLevel, "99999999999999999999", std::nullopt, "3"},
      {studioLogParserVersion, missing, std::nullopt, "0"},
      {studioLogParserVersion, "1", std::nullopt, "1"},
      {studioLogParserVersion, "v1", std::nullopt, "0"},
      {dismissedInkSupplyAlerts, "[\"UV-M\",\"UV-C\"]", std::nullopt, "UV-C,UV-M"},
      {dismissedInkSupplyAlerts, "[\"UV-M\",1]", std::nullopt, ""},
      {dismissedInkSupplyAlerts, "{}", std::nullopt, ""},
      {dismissedInkSupplyAlerts, "[\"UV-C\",\"\xFF\"]", std::nullopt, ""},
      {knownCartridgeSerials,
       "{\"UC\":{\"serial\":\"S1\",\"remainMl\":12.5},\"UM\":{\"serial\":\"S2\"}}", std::nullopt,
       "UC=S1/12.5,UM=S2"},
      {knownCartridgeSerials, "{\"UC\":{\"remainMl\":12.5}}", std::nullopt, ""},
      {cartridgeRefillResets,
       "{\"UV-C\":{\"tankKey\":\"UV-C\",\"date\":757382400,\"startingMl\":125}}", std::nullopt,
       "UV-C=UV-C@1735689600/125"},
      {cartridgeRefillResets, "{\"UV-C\":{\"tankKey\":\"UV-C\",\"date\":1e300,\"startingMl\":1}}",
       std::nullopt, ""},
      {initialSetupDate, "757382400.0", std::nullopt, "1735689600"},
      {initialSetupDate, "757382400.25", DefaultsValue(1.0), "1735689600.25"},
      {initialSetupDate, "soon", DefaultsValue(1.5), "978307201.5"},
      {initialSetupDate, "nan", DefaultsValue(std::string("2.5")), "978307202.5"},
      {initialSetupDate, "1e300", std::nullopt, "none"},
      {initialSetupDate, missing, std::nullopt, "none"},
      {initialSetupDate, missing, DefaultsValue(std::numeric_limits<double>::infinity()), "none"},
      {cartridgeCosts, "{\"UV-C\":7}", DefaultsValue(DefaultsData{"{\"UV-C\":5}"}), "UV-C=7"},
      {cartridgeCosts, "{}", DefaultsValue(DefaultsData{"{\"UV-C\":5}"}), "default prices"},
      {cartridgeCosts, "broken", DefaultsValue(DefaultsData{"{\"UV-C\":5}"}), "UV-C=5"},
      {cartridgeCosts, missing, DefaultsValue(DefaultsData{"{\"UV-C\":5}"}), "UV-C=5"},
      {cartridgeCosts, missing, DefaultsValue(DefaultsData{"{}"}), "default prices"},
      {cartridgeCosts, "{\"UV-C\":\"7\"}", std::nullopt, "default prices"},
      {cartridgeCosts, missing, std::nullopt, "default prices"},
      {cartridgeInventoryOnHand, "{\"moist-1\":2,\"moist-2\":1,\"UV-C\":0,\"UV-M\":-4}",
       std::nullopt, "UV-M=-4,moist=3"},
      {cartridgeInventoryOnHand, "{\"UV-C\":1.5}", std::nullopt, ""},
      {cartridgeInventoryOnHand, "{\"UV-C\":1e30}", std::nullopt, ""},
      {cartridgeInventoryOnHand, "{\"UV-C\":9223372036854775807}", std::nullopt,
       "UV-C=9223372036854775807"},
      {maintenanceSnapshot, "{\"head1StandardCleanCount\":4,\"lastSource\":\"live\"}", std::nullopt,
       "{\"head1StandardCleanCount\":4,\"lastSource\":\"live\"}"},
      {maintenanceSnapshot, "{\"head1StandardCleanCount\":4.5}", std::nullopt, "all absent"},
      {maintenanceSnapshot, "{\"lastSource\":\"printer\"}", std::nullopt, "all absent"},
      {maintenanceSnapshot, "{\"inkPadCleanedAt\":\"today\"}", std::nullopt, "all absent"},
      {maintenanceSnapshot, missing, std::nullopt, "all absent"},
      {maintenanceCounterSamples,
       "[{\"date\":0,\"head1StandardCleanCount\":1,\"head1FlashCleanCount\":0,"
       "\"head1DeepCleanCount\":0,\"head2StandardCleanCount\":0,\"head2FlashCleanCount\":0,"
       "\"head2DeepCleanCount\":0}]",
       std::nullopt, "978307200"},
      {maintenanceCounterSamples, "[{\"date\":0}]", std::nullopt, ""},
      {studioLogFileMTimes, "{\"/logs/main.log\":12.5}", std::nullopt, "/logs/main.log=12.5"},
      {studioLogFileMTimes, "[]", DefaultsValue(DefaultsData{"{\"/a\":1}"}), "/a=1"},
      {studioLogFileMTimes, missing, DefaultsValue(DefaultsData{"{\"/a\":1}"}), "/a=1"},
      {studioLogFileMTimes, missing, DefaultsValue(DefaultsData{"\xFF"}), ""},
  };
  // The keys that also have a user default, with the name it goes by there. The two names are
  // looked up separately because the host's differs from its settings key in the constants used.
  const std::map<std::string_view, std::string_view> mirrors = {
      {host, defaultsKey::printerHost},
      {cartridgeGalleryExpanded, defaultsKey::cartridgeGalleryExpanded},
      {initialSetupDate, defaultsKey::initialSetupDate},
      {cartridgeCosts, defaultsKey::cartridgeCosts},
      {studioLogFileMTimes, defaultsKey::studioLogFileMTimes},
  };
  // All cases share one store, so each pass must set both sources itself and leave nothing of the
  // case before it.
  for (const Case& c : cases) {
    storeRow(c.key, c.text);
    const auto mirror = mirrors.find(c.key);
    if (mirror != mirrors.end()) {
      // Removed before the new value is set, because a case without a user default would otherwise
      // load the previous one: the third host case sets "fallback", and the fourth expects an
      // empty host.
      defaults.removeValue(mirror->second);
      if (c.userDefault) defaults.setValue(mirror->second, *c.userDefault);
    }
    EXPECT_EQ(loaded(store, c.key), c.expected)
        << c.key << " stored as " << c.text.value_or("(no row)");
  }
}

// Checks the exact text of each save, since other readers of the row and the copy depend on it.
// Object keys come out sorted, dates count seconds from the start of 2001, and a date before that
// is negative: 31 December 2000 is "-86400.0".
TEST_F(SettingsKeysTest, EachSaveStoresItsTextAndItsUserDefaultCopy) {
  using namespace settingsKey;
  // The expected row when a save must remove it. Empty lists and maps do this for most keys, but
  // empty costs and file times are stored as "{}" in both places.
  const std::optional<std::string> deleted;
  // A source and a sync time alone do not count as content: saving this snapshot must delete the
  // row. The copy below has one count more, and that is enough for all three values to be stored.
  MaintenanceSnapshot onlySource;
  onlySource.lastSource = MaintenanceSource::studio;
  onlySource.lastSyncedAt = utc(2025, 1, 1);
  MaintenanceSnapshot counted = onlySource;
  counted.values.head2DeepCleanCount = 2;
  MaintenanceCounterSample sample;
  // Ten seconds after the start of 2001, so the stored date is the easily read number 10.
  sample.date = utc(2001, 1, 1, 0, 0, 10);
  sample.head1DeepCleanCount = 1;
  const struct Case {
    std::string what;
    std::function<void(SettingsStore&)> save;
    std::string_view key;
    // The whole stored text, or nullopt when the save must leave no row.
    std::optional<std::string> row;
    // Empty for a key without a user default copy; the loop then neither prepares nor checks one,
    // and mirrored has no effect.
    std::string_view mirror;
    std::optional<DefaultsValue> mirrored;
  } cases[] = {
      {"host", [](auto& s) { s.saveHost("  10.0.0.5 \n"); }, host, "10.0.0.5",
       defaultsKey::printerHost, DefaultsValue(std::string("10.0.0.5"))},
      {"blank host", [](auto& s) { s.saveHost(" \t\r\n"); }, host, deleted,
       defaultsKey::printerHost, std::nullopt},
      {"gallery", [](auto& s) { s.saveCartridgeGalleryExpanded(false); }, cartridgeGalleryExpanded,
       "0", defaultsKey::cartridgeGalleryExpanded, DefaultsValue(false)},
      {"estimates",
       [](auto& s) { s.saveIncludeInkUsageEstimates(true); },
       includeInkUsageEstimates,
       "1",
       {},
       {}},
      {"refill",
       [](auto& s) { s.saveAllowCartridgeRefillReset(false); },
       allowCartridgeRefillReset,
       "0",
       {},
       {}},
      {"suppress",
       [](auto& s) { s.saveSuppressInkLowAlerts(true); },
       suppressInkLowAlerts,
       "1",
       {},
       {}},
      {"nozzle",
       [](auto& s) { s.saveHideNozzleChecksInJobs(true); },
       hideNozzleChecksInJobs,
       "1",
       {},
       {}},
      {"tracking",
       [](auto& s) { s.saveInkSupplyTrackingStarted(true); },
       inkSupplyTrackingStarted,
       "1",
       {},
       {}},
      {"unit",
       [](auto& s) { s.saveTemperatureUnit(TemperatureUnit::fahrenheit); },
       temperatureUnit,
       "fahrenheit",
       {},
       {}},
      {"level", [](auto& s) { s.saveInkSupplyAlertLevel(4); }, inkSupplyAlertLevel, "4", {}, {}},
      {"parser",
       [](auto& s) { s.saveStudioLogParserVersion(1); },
       studioLogParserVersion,
       "1",
       {},
       {}},
      {"dismissed",
       [](auto& s) {
         // Given out of order on purpose: the stored array must be sorted, so that equal sets give
         // equal texts.
         s.saveDismissedInkSupplyAlerts({"UV-M", "UV-C"});
       },
       dismissedInkSupplyAlerts,
       "[\"UV-C\",\"UV-M\"]",
       {},
       {}},
      {"no dismissed",
       [](auto& s) { s.saveDismissedInkSupplyAlerts({}); },
       dismissedInkSupplyAlerts,
       deleted,
       {},
       {}},
      {"serials",
       [](auto& s) {
         s.saveKnownCartridgeSerials({{"UC", {"S1", 12.5}}});
       },
       knownCartridgeSerials,
       "{\"UC\":{\"remainMl\":12.5,\"serial\":\"S1\"}}",
       {},
       {}},
      {"no serials",
       [](auto& s) { s.saveKnownCartridgeSerials({}); },
       knownCartridgeSerials,
       deleted,
       {},
       {}},
      {"resets",
       [](auto& s) {
         s.saveCartridgeRefillResets({{"UV-C", {"UV-C", utc(2025, 1, 1), 125}}});
       },
       cartridgeRefillResets,
       "{\"UV-C\":{\"date\":757382400,\"startingMl\":125,\"tankKey\":\"UV-C\"}}",
       {},
       {}},
      {"no resets",
       [](auto& s) { s.saveCartridgeRefillResets({}); },
       cartridgeRefillResets,
       deleted,
       {},
       {}},
      {"setup date", [](auto& s) { s.saveInitialSetupDate(utc(2025, 1, 1)); }, initialSetupDate,
       "757382400.0", defaultsKey::initialSetupDate, DefaultsValue(757382400.0)},
      {"setup date with a fraction",
       [](auto& s) { s.saveInitialSetupDate(utc(2025, 1, 1, 0, 0, 0, 250'000)); }, initialSetupDate,
       "757382400.25", defaultsKey::initialSetupDate, DefaultsValue(757382400.25)},
      {"setup date before 2001", [](auto& s) { s.saveInitialSetupDate(utc(2000, 12, 31)); },
       initialSetupDate, "-86400.0", defaultsKey::initialSetupDate, DefaultsValue(-86400.0)},
      {"no setup date", [](auto& s) { s.saveInitialSetupDate(std::nullopt); }, initialSetupDate,
       deleted, defaultsKey::initialSetupDate, std::nullopt},
      {"costs",
       [](auto& s) {
         s.saveCartridgeCosts({{"UV-C", 21.5}});
       },
       cartridgeCosts, "{\"UV-C\":21.5}", defaultsKey::cartridgeCosts,
       DefaultsValue(DefaultsData{"{\"UV-C\":21.5}"})},
      {"no costs", [](auto& s) { s.saveCartridgeCosts({}); }, cartridgeCosts, "{}",
       defaultsKey::cartridgeCosts, DefaultsValue(DefaultsData{"{}"})},
      {"stock",
       [](auto& s) {
         // The numbered entries are merged before they are stored, 1 + 2 = 3 under "moist", and
         // the zero count is left out.
         s.saveCartridgeInventoryOnHand({{"moist-1", 1}, {"moist-2", 2}, {"UV-C", 0}});
       },
       cartridgeInventoryOnHand,
       "{\"moist\":3}",
       {},
       {}},
      {"no stock",
       [](auto& s) {
         // Dropping the zero count leaves nothing to store, so the row is deleted just as for an
         // empty table.
         s.saveCartridgeInventoryOnHand({{"UV-C", 0}});
       },
       cartridgeInventoryOnHand,
       deleted,
       {},
       {}},
      {"maintenance",
       [&](auto& s) { s.saveMaintenance(counted); },
       maintenanceSnapshot,
       "{\"head2DeepCleanCount\":2,\"lastSource\":\"studio\",\"lastSyncedAt\":757382400}",
       {},
       {}},
      {"maintenance with only its last source",
       [&](auto& s) { s.saveMaintenance(onlySource); },
       maintenanceSnapshot,
       deleted,
       {},
       {}},
      {"samples",
       [&](auto& s) { s.saveMaintenanceCounterSamples({sample}); },
       maintenanceCounterSamples,
       "[{\"date\":10,\"head1DeepCleanCount\":1,\"head1FlashCleanCount\":0,"
       "\"head1StandardCleanCount\":0,\"head2DeepCleanCount\":0,\"head2FlashCleanCount\":0,"
       "\"head2StandardCleanCount\":0}]",
       {},
       {}},
      {"no samples",
       [](auto& s) { s.saveMaintenanceCounterSamples({}); },
       maintenanceCounterSamples,
       deleted,
       {},
       {}},
      {"times",
       [](auto& s) {
         s.saveStudioLogFileMTimes({{"/a/main.log", 1.5}});
       },
       studioLogFileMTimes, "{\"/a/main.log\":1.5}", defaultsKey::studioLogFileMTimes,
       DefaultsValue(DefaultsData{"{\"/a/main.log\":1.5}"})},
      {"no times", [](auto& s) { s.saveStudioLogFileMTimes({}); }, studioLogFileMTimes, "{}",
       defaultsKey::studioLogFileMTimes, DefaultsValue(DefaultsData{"{}"})},
  };
  for (const Case& c : cases) {
    // Something else stored first, so that a save that writes nothing shows.
    storeRow(c.key, "previous");
    // The copy starts with an old value too, so a blank host or an absent setup date passes only
    // if the save really removes it.
    if (!c.mirror.empty()) defaults.setValue(c.mirror, std::string("previous"));
    c.save(store);
    // Read through the raw connection and not through a load, which could turn a wrong text into
    // the right value.
    EXPECT_EQ(row(c.key), c.row) << c.what;
    if (!c.mirror.empty()) {
      EXPECT_EQ(defaults.value(c.mirror), c.mirrored) << c.what;
    }
  }
}

// A value that would not read back the same is not written, and the save fails as one the
// database refused, so that no caller takes it for stored.
TEST_F(SettingsKeysTest, AValueThatWouldNotReadBackIsNotWrittenAndTheSaveFails) {
  // Runs a save that must throw a DatabaseError of kind encodeFailed whose detail is the key's
  // name. Returning normally is recorded as a failure; an exception of another type is not caught
  // here and fails the whole test.
  const auto failsNamingItsKey = [](const std::function<void()>& save, std::string_view key) {
    try {
      save();
      ADD_FAILURE() << key << ": the save was reported as done";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.kind(), DatabaseError::Kind::encodeFailed);
      EXPECT_EQ(error.detail(), key);
    }
  };
  // JSON has no way to write NaN or infinity, so a number like this cannot be stored and read
  // back.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A good save comes first, so that the checks after the refused one can show that both the row
  // and the user default copy still hold 20.
  store.saveCartridgeCosts({{"UV-C", 20}});
  failsNamingItsKey([&] { store.saveCartridgeCosts({{"UV-C", nan}}); }, "cartridgeCosts");
  EXPECT_EQ(row(settingsKey::cartridgeCosts), "{\"UV-C\":20}");
  EXPECT_EQ(defaults.value(defaultsKey::cartridgeCosts),
            DefaultsValue(DefaultsData{"{\"UV-C\":20}"}));
  // A file name that is not UTF-8 cannot be a JSON key: that log alone is left out (it is
  // read again at the next sync), the others' times are stored.
  store.saveStudioLogFileMTimes({{"/a/main.log", 1}, {"/\xFF/main.log", 2}});
  EXPECT_EQ(store.loadStudioLogFileMTimes(), (LogModificationTimes{{"/a/main.log", 1}}));
  // The other JSON-valued keys alike.
  store.saveDismissedInkSupplyAlerts({"UV-C"});
  // The byte 0xFF never occurs in UTF-8, so this text cannot go into JSON. Unlike a log's file
  // name, it is not skipped: the whole save is refused and the earlier set stays.
  failsNamingItsKey([&] { store.saveDismissedInkSupplyAlerts({"\xFF"}); },
                    "dismissedInkSupplyAlerts");
  EXPECT_EQ(store.loadDismissedInkSupplyAlerts(), (std::set<std::string>{"UV-C"}));
  failsNamingItsKey(
      [&] {
        // The absent amount is valid, which leaves the serial as the only reason for the refusal.
        store.saveKnownCartridgeSerials({{"UC", {"\xFF", std::nullopt}}});
      },
      "knownCartridgeSerials");
  failsNamingItsKey(
      [&] {
        store.saveCartridgeRefillResets({{"UV-C", {"UV-C", utc(2025, 1, 1), nan}}});
      },
      "cartridgeRefillResets");
  MaintenanceCounterSample sample;
  sample.inkRemainMl = std::numeric_limits<double>::infinity();
  failsNamingItsKey([&] { store.saveMaintenanceCounterSamples({sample}); },
                    "maintenanceCounterSamples");
  // Nothing was saved under this key before, so a refused save must leave it without a row.
  EXPECT_EQ(row(settingsKey::maintenanceCounterSamples), std::nullopt);
}

// Uses values that a careless encoding would change slightly: microseconds, large counts,
// fractions without an exact binary form, and absent amounts. The comparisons are for exact
// equality.
TEST_F(SettingsKeysTest, SavedValuesReadBackAsTheyWere) {
  // The microseconds must survive being stored as a decimal number of seconds, here on a leap day.
  const CartridgeRefillResets resets = {
      {"moist-1", {"moist-1", utc(2024, 2, 29, 13, 5, 7, 123456), 110}}};
  const KnownCartridgeSerials serials = {{"UC", {"ABCDEFUC01", std::nullopt}},
                                         {"moist-1", {"S", 80.25}}};
  MaintenanceSnapshot snapshot;
  // Up to this size a double holds every whole number exactly, so the count survives even a reader
  // that passes numbers through double.
  snapshot.values.head1FlashCleanCount = 9'007'199'254'740'992;  // 2^53
  snapshot.localWiperBladeReplacedAt = utc(2025, 7, 1, 1, 2, 3, 999'999);
  std::vector<MaintenanceCounterSample> samples(3);
  // Gives three samples an hour apart with 0, 0.1 and 0.2 ml. Neither fraction is exact in binary,
  // so the stored text needs enough digits to give back the same double, and the list must keep
  // its order.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i].date = utc(2025, 1, 1) + std::chrono::hours(static_cast<int>(i));
    samples[i].inkRemainMl = 0.1 * static_cast<double>(i);
  }
  // Everything is saved before anything is loaded, so a save that wrote over another key's row
  // would show below.
  store.saveCartridgeRefillResets(resets);
  store.saveKnownCartridgeSerials(serials);
  store.saveMaintenance(snapshot);
  store.saveMaintenanceCounterSamples(samples);
  store.saveDismissedInkSupplyAlerts({"UV-C", "moist"});
  // A negative count is kept as it is; only zero counts are dropped.
  store.saveCartridgeInventoryOnHand({{"UV-C", -2}, {"waste", 1}});
  EXPECT_EQ(store.loadCartridgeRefillResets(), resets);
  EXPECT_EQ(store.loadKnownCartridgeSerials(), serials);
  EXPECT_EQ(store.loadMaintenance(), snapshot);
  EXPECT_EQ(store.loadMaintenanceCounterSamples(), samples);
  EXPECT_EQ(store.loadDismissedInkSupplyAlerts(), (std::set<std::string>{"UV-C", "moist"}));
  EXPECT_EQ(store.loadCartridgeInventoryOnHand(), (InkStockTable{{"UV-C", -2}, {"waste", 1}}));
}

}  // namespace
}  // namespace tintwell::store
