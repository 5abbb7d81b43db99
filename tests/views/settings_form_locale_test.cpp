// The settings window's conversions and summaries, under a comma-decimal locale and in two time
// zones: none of the texts may follow the process locale.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/local_date.hpp"
#include "support/local_settings.hpp"
#include "views/settings/settings_form.hpp"

namespace tintwell::views::settings {
namespace {

// Exercises the settings form's text and number conversions, its summary lines, and its cycle of
// loading, editing, following the store and saving. The conversions are plain functions checked
// against tables of inputs. The form tests load a form first, then edit it or let it follow newer
// stored values, and finally trigger an action. Those actions come from an ActionLog, whose
// callbacks write into one shared list, so a test can compare both the values sent and the order
// they were sent in.
TEST(PriceParser, ReadsWhatTheFieldHolds) {
  const struct {
    const char* text;
    std::optional<double> price;
  } cases[] = {
      {"$19.99 ", 19.99},
      {" \t19.99\n", 19.99},
      {"1,250", 1250},
      // The comma is dropped, never read as a decimal mark.
      {"19,99", 1999},
      {"$1,250.50", 1250.5},
      {"12$", 12},
      {"0", 0},
      {"0.00", 0},
      {"-0", 0},
      {"1e3", 1000},
      {"abc", std::nullopt},
      {"19.99abc", std::nullopt},
      {"19 99", std::nullopt},
      {"19.99.1", std::nullopt},
      {"-1", std::nullopt},
      {"-0.01", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"$", std::nullopt},
      {",$,", std::nullopt},
      // Non-finite texts are no prices, whatever their case or sign.
      {"inf", std::nullopt},
      {"INF", std::nullopt},
      {"infinity", std::nullopt},
      {"nan", std::nullopt},
      {"-nan", std::nullopt},
      {"1e400", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto price = parsePrice(c.text);
    // Both sides are optional, so a refused text has to match nullopt exactly. An accepted "0" is
    // a different result from a refused "abc".
    EXPECT_EQ(price, c.price) << '"' << c.text << '"';
    // Minus zero compares equal to zero, so the comparison above would accept either for "-0".
    // Only the sign bit shows that the result is a plain zero.
    if (price) {
      EXPECT_FALSE(std::signbit(*price)) << c.text;
    }
  }
}

TEST(PriceParser, KeepsOnlyValidPricesInTheTable) {
  // One text for each outcome. "0" is a price and stays, while empty, unreadable and negative
  // texts drop their key. "DT-C" has a readable 5 and is still left out, so the key is checked as
  // well as the text.
  const CostTexts texts = {{"UV-C", "$19.99 "}, {"UV-M", "abc"},    {"UV-Y", ""}, {"UV-K", "0"},
                           {"UV-RW", "-1"},     {"UV-FW", "34.99"}, {"DT-C", "5"}};
  EXPECT_EQ(parsedCartridgeCosts(texts),
            (InkPriceTable{{"UV-C", 19.99}, {"UV-K", 0}, {"UV-FW", 34.99}}));
  EXPECT_TRUE(parsedCartridgeCosts({}).empty());
}

TEST(PriceTexts, WholePricesHaveNoDecimals) {
  // A whole value is printed without decimals and other values with two, so 19.5 becomes "19.50".
  // 0.125 is stored exactly and its tie goes to the even digit, giving 0.12, whereas the double
  // nearest 0.005 lies slightly above it and rounds up to 0.01.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {20, "20"},     {19.99, "19.99"}, {19.5, "19.50"},
      {0, "0"},       {0.125, "0.12"},  // an exact binary tie rounds as C's printf does
      {1250, "1250"}, {0.005, "0.01"},
  };
  for (const auto& c : cases) EXPECT_EQ(priceText(c.value), c.text) << c.value;
}

TEST(PriceTexts, VolumeAndPerMillilitre) {
  EXPECT_EQ(capacityText(125), "125 ml");
  EXPECT_EQ(capacityText(290), "290 ml");
  // Volumes are rounded to whole millilitres for display, so 290.4 reads the same as 290.
  EXPECT_EQ(capacityText(290.4), "290 ml");
  // The rate has three decimals: 19.99 / 125 is 0.15992 and shows as 0.160, and 34.99 / 290 is
  // about 0.12066 and shows as 0.121.
  EXPECT_EQ(perMilliliterText(19.99 / 125), "$0.160/ml");
  EXPECT_EQ(perMilliliterText(34.99 / 290), "$0.121/ml");
  // A missing rate gives a single space and not an empty string.
  EXPECT_EQ(perMilliliterText(std::nullopt), " ");
}

TEST(PriceTexts, StoredPricesLoadAsTheirTexts) {
  const auto texts = costTextsFor({{"UV-C", 20}, {"UV-M", 19.5}, {"unknown", 3}});
  // There is one text for each of the ten cartridges, priced or not. The size is asserted first
  // because at() throws for a key that is absent.
  ASSERT_EQ(texts.size(), 10U);
  EXPECT_EQ(texts.at("UV-C"), "20");
  EXPECT_EQ(texts.at("UV-M"), "19.50");
  // A cartridge without a stored price still has its entry, with an empty text, while a stored key
  // outside the ten gets none.
  EXPECT_EQ(texts.at("UV-RW"), "");
  EXPECT_EQ(texts.count("unknown"), 0U);
}

TEST(SettingsSummaries, ReadAsTheGroupHeadersShowThem) {
  EXPECT_EQ(inkCostsSummary({}), "No prices set \u00b7 10 cartridges");
  // Cartridges are counted by having an entry in the table, not by the amount, so a price of 0
  // counts as priced.
  EXPECT_EQ(inkCostsSummary({{"UV-C", 0}}), "1 of 10 priced");
  EXPECT_EQ(inkCostsSummary({{"UV-C", 1}, {"UV-M", 2}, {"UV-Y", 3}}), "3 of 10 priced");

  const struct {
    const char* address;
    const char* host;
    const char* summary;
    bool save;
  } printer[] = {
      {"", "", "No address set", false},       {" \t ", "", "No address set", false},
      {"10.0.0.2", "", "Address set", true},   {"", "10.0.0.2", "Address set", true},
      {"  ", "10.0.0.2", "Address set", true},
  };
  // Either text is enough for both results, and one made only of white space counts as empty. With
  // a host present, Save stays enabled over a blank address, which is how a stored address can be
  // removed.
  for (const auto& c : printer) {
    EXPECT_EQ(printerSummary(c.address, c.host), c.summary) << c.address << "|" << c.host;
    EXPECT_EQ(saveEnabled(c.address, c.host), c.save) << c.address << "|" << c.host;
  }

  EXPECT_EQ(displaySummary(TemperatureUnit::celsius), "Celsius (\u00b0C)");
  EXPECT_EQ(displaySummary(TemperatureUnit::fahrenheit), "Fahrenheit (\u00b0F)");
  EXPECT_EQ(setupDateSummary(std::nullopt), "Not set");
  EXPECT_EQ(refillSummary(true), "Refill reset enabled");
  EXPECT_EQ(refillSummary(false), "Refill reset off");
  EXPECT_EQ(inkAlertsSummary(true), "Suppressed");
  EXPECT_EQ(inkAlertsSummary(false), "On");
  // The nouns are fixed and do not follow the count, so one job reads "1 jobs".
  EXPECT_EQ(historySummary(0, 1, 2), "0 jobs \u00b7 1 cartridges \u00b7 2 alerts");
  EXPECT_EQ(historySummary(1, 0, 1), "1 jobs \u00b7 0 cartridges \u00b7 1 alerts");
  EXPECT_EQ(backupSummary(std::nullopt), "Export or replace all lasting data");
  EXPECT_EQ(backupSummary(std::string("Backup saved.")), "Backup saved.");
}

TEST(SettingsSummaries, SetupDateIsALocalStartOfDay) {
  const auto day = startOfLocalDay(LocalDate{2025, 3, 30});  // a clock change in Berlin
  ASSERT_TRUE(day);
  EXPECT_EQ(setupDateSummary(*day), "30 Mar 2025 at 00:00:00");
  // Berlin skips an hour early that day, so 15:42:07 there comes only 14 hours, 42 minutes and 7
  // seconds after midnight. Subtracting the clock reading from the instant would land at 23:00 on
  // the day before, so the start of day has to come from the calendar date.
  const auto afternoon = instantFromLocal(LocalDate{2025, 3, 30}, 15, 42, 7, 250);
  ASSERT_TRUE(afternoon);
  EXPECT_EQ(startOfDay(*afternoon), *day);
  // Taking the start of a day twice changes nothing, so a value that is already cut to midnight
  // stays put.
  EXPECT_EQ(startOfDay(*day), *day);
}

TEST(DisconnectButton, NeedsSomethingToForget) {
  const struct {
    const char* address;
    const char* host;
    bool token;
    bool enabled;
  } cases[] = {
      {"", "", false, false},        {" \n", " ", false, false}, {"10.0.0.2", "", false, true},
      {"", "10.0.0.2", false, true}, {"", "", true, true},
  };
  for (const auto& c : cases) {
    // One of the three is enough. A token alone keeps the button enabled, as there is still a
    // pairing to forget when both texts are blank.
    EXPECT_EQ(disconnectEnabled(c.address, c.host, c.token), c.enabled)
        << c.address << "|" << c.host << "|" << c.token;
  }
}

// Records the actions in the order they are called.
struct ActionLog {
  // The values below keep their defaults when their action is not called, so this list is what
  // tells "not sent" from "sent empty".
  std::vector<std::string> calls;
  InkPriceTable costs;
  // This is nullopt both before a call and after a call that clears the date. Only "date" in the
  // call list separates the two.
  std::optional<Instant> date;
  std::string address;

  // The callbacks hold a pointer to this log, so it must stay in place for as long as the returned
  // actions are used.
  SettingsActions actions() {
    SettingsActions a;
    a.saveAddressAndConnect = [this](std::string_view text) {
      calls.push_back("address");
      // The text arrives as a view, so it is copied to outlive the call.
      address = std::string(text);
    };
    a.forgetPrinter = [this] { calls.push_back("forget"); };
    a.setCartridgeCosts = [this](InkPriceTable table) {
      calls.push_back("costs");
      costs = std::move(table);
    };
    a.setInitialSetupDate = [this](std::optional<Instant> d) {
      calls.push_back("date");
      date = d;
    };
    a.clearHistory = [this] { calls.push_back("clear"); };
    return a;
  }
  // Hands the file to restore, as the backup group does.
  void restore(const std::filesystem::path& file) { calls.push_back("restore " + file.string()); }
};

TEST(SettingsFormActions, SaveHandsOverTheTypedValuesInOrder) {
  ActionLog log;
  SettingsForm form;
  form.load("10.0.0.2", {{"UV-C", 19.99}, {"UV-M", 20}}, std::nullopt);
  form.editAddress(" 10.0.0.9 ");
  form.editCost("UV-C", "");  // emptied: no price afterwards
  form.editCost("UV-K", "$7");
  // The loaded date was already empty. Setting it to empty still counts as an edit, which is why
  // "date" is among the calls expected below.
  form.editSetupDate(std::nullopt);
  form.save(log.actions());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"address", "costs", "date"}));
  EXPECT_EQ(log.address, " 10.0.0.9 ");  // as typed; the model trims
  // The edits are laid over the loaded table: UV-C was emptied and disappears, UV-M was not
  // touched and keeps 20, and UV-K is added as 7.
  EXPECT_EQ(log.costs, (InkPriceTable{{"UV-M", 20}, {"UV-K", 7}}));
  EXPECT_EQ(log.date, std::nullopt);
}

// What is stored while the window is open: the fields not edited follow it, and Save sends
// only the edited ones, laid over what is stored at that moment.
TEST(SettingsFormActions, SaveSendsOnlyTheEditedFieldsAndTheOthersFollowTheStore) {
  const auto jan4 = startOfLocalDay(LocalDate{2026, 1, 4});
  const auto feb9 = startOfLocalDay(LocalDate{2026, 2, 9});
  // The store as it looks after the window was opened. UV-C has moved from 19.99 to 25 and UV-K is
  // new, so a save built on the loaded prices would show up as a wrong table.
  const InkPriceTable later = {{"UV-C", 25}, {"UV-M", 20}, {"UV-K", 9}};
  const struct {
    const char* what;
    std::function<void(SettingsForm&)> edit;
    std::vector<std::string> calls;
    std::string address;          // shown after the store changed, and sent when edited
    InkPriceTable costs;          // sent
    std::optional<Instant> date;  // sent
  } rows[] = {
      {"nothing edited", [](SettingsForm&) {}, {}, "10.0.0.7", {}, std::nullopt},
      {"the address",
       [](SettingsForm& f) { f.editAddress("10.0.0.9"); },
       {"address"},
       "10.0.0.9",
       {},
       std::nullopt},
      // Emptied on purpose: Save removes the stored address.
      {"the address emptied",
       [](SettingsForm& f) { f.editAddress(""); },
       {"address"},
       "",
       {},
       std::nullopt},
      {"one price",
       [](SettingsForm& f) { f.editCost("UV-M", "21"); },
       {"costs"},
       "10.0.0.7",
       {{"UV-C", 25}, {"UV-M", 21}, {"UV-K", 9}},
       std::nullopt},
      {"one price made unreadable",
       [](SettingsForm& f) { f.editCost("UV-K", "abc"); },
       {"costs"},
       "10.0.0.7",
       {{"UV-C", 25}, {"UV-M", 20}},
       std::nullopt},
      {"the date",
       [jan4](SettingsForm& f) { f.editSetupDate(jan4); },
       {"date"},
       "10.0.0.7",
       {},
       jan4},
      {"the date cleared",
       [](SettingsForm& f) { f.editSetupDate(std::nullopt); },
       {"date"},
       "10.0.0.7",
       {},
       std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ActionLog log;
    SettingsForm form;
    form.load("10.0.0.2", {{"UV-C", 19.99}, {"UV-M", 20}}, std::nullopt);
    row.edit(form);
    // The address, the prices and the date all differ from what was loaded, and a row edits only
    // one of them. At least two fields therefore still follow, and the result is true in each row.
    EXPECT_TRUE(form.follow("10.0.0.7", later, feb9));
    EXPECT_EQ(form.address(), row.address);
    EXPECT_EQ(form.costText("UV-C"), "25");  // never edited here
    form.save(log.actions());
    EXPECT_EQ(log.calls, row.calls);
    // The row's address is the one shown on the form. When the address was not edited nothing is
    // sent, and the log keeps its empty default.
    const bool sentAddress = !row.calls.empty() && row.calls.front() == "address";
    EXPECT_EQ(log.address, sentAddress ? row.address : "");
    // With UV-M edited to 21, the other prices sent are the later 25 and 9, not the loaded ones.
    // Sending the loaded table would undo what changed in the store meanwhile.
    EXPECT_EQ(log.costs, row.costs);
    EXPECT_EQ(log.date, row.date);
  }
}

TEST(SettingsFormActions, FollowingReportsOnlyAChangeOfAShownField) {
  SettingsForm form;
  form.load("10.0.0.2", {{"UV-C", 20}}, std::nullopt);
  EXPECT_FALSE(form.follow("10.0.0.2", {{"UV-C", 20}}, std::nullopt));
  EXPECT_TRUE(form.follow("", {{"UV-C", 20}}, std::nullopt));
  EXPECT_EQ(form.address(), "");
  form.editAddress("10.0.0.3");
  // The stored address did change, but the edited field hides it, so nothing shown is different
  // and the result is false.
  EXPECT_FALSE(form.follow("10.0.0.4", {{"UV-C", 20}}, std::nullopt));
  EXPECT_EQ(form.address(), "10.0.0.3");
  // A later load drops the edit.
  form.load("10.0.0.4", {}, std::nullopt);
  EXPECT_EQ(form.address(), "10.0.0.4");
  EXPECT_EQ(form.costText("UV-C"), "");
}

TEST(SettingsFormActions, DisconnectLetsTheAddressFollowThePrinterPairedNext) {
  ActionLog log;
  SettingsForm form;
  form.load("10.0.0.2", {}, std::nullopt);
  form.editAddress("10.0.0.5");
  // Disconnecting also drops the typed 10.0.0.5. If it still counted as an edit, the next paired
  // address would not appear and Save would send the old text.
  form.disconnect(log.actions());
  EXPECT_EQ(form.address(), "");
  form.follow("10.0.0.8", {}, std::nullopt);
  EXPECT_EQ(form.address(), "10.0.0.8");
  form.save(log.actions());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"forget"}));
}

TEST(SettingsFormActions, LoadKeepsTheStartOfTheStoredDay) {
  SettingsForm form;
  const auto evening = instantFromLocal(LocalDate{2026, 1, 4}, 23, 59, 59);
  ASSERT_TRUE(evening);
  form.load("", {}, evening);
  // The stored instant is one second before midnight, and the form keeps the first moment of that
  // same day, not of the next.
  EXPECT_EQ(form.setupDate(), startOfLocalDay(LocalDate{2026, 1, 4}));
  EXPECT_EQ(form.costText("UV-C"), "");
}

TEST(SettingsFormActions, ClearAllShowsTheDefaultPricesAndNoDate) {
  ActionLog log;
  SettingsForm form;
  form.load("10.0.0.2", {{"UV-C", 3}}, instantFromLocal(LocalDate{2026, 1, 4}, 0, 0, 0));
  form.editCost("UV-C", "4");
  form.clearAll(log.actions());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"clear"}));
  EXPECT_EQ(form.setupDate(), std::nullopt);
  EXPECT_EQ(form.costText("UV-C"), "19.99");
  // The price fields hold the default prices, and the unsaved 4 is gone. The address is outside
  // what is cleared and stays.
  EXPECT_EQ(form.parsedCosts(), defaultInkPrices());
  EXPECT_EQ(form.address(), "10.0.0.2");
  // The cleared fields follow the model again: Save leaves its default prices alone.
  form.save(log.actions());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"clear"}));
}

TEST(SettingsFormActions, RestoreRunsOnlyForAPickedFileAndForgetsIt) {
  ActionLog log;
  SettingsForm form;
  const auto restore = [&log](const std::filesystem::path& file) { log.restore(file); };
  // With no file picked, confirming does nothing.
  form.confirmRestore(restore);
  EXPECT_TRUE(log.calls.empty());
  form.pendingRestore = std::filesystem::path("/tmp/a.tintwellbackup");
  form.confirmRestore(restore);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"restore /tmp/a.tintwellbackup"}));
  // The picked file is dropped once it has been handed over, so a second confirmation would not
  // restore it again.
  EXPECT_FALSE(form.pendingRestore);
}

}  // namespace
}  // namespace tintwell::views::settings
