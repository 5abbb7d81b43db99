// The rules of the refill, alert, history and backup groups, without widgets.

#include "views/settings/settings_groups_descriptions.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <system_error>

#include "history/ink_keys.hpp"
#include "model/tintwell_view_model.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/studio_log_import.hpp"
#include "studio_import/studio_logs_directory.hpp"
#include "views/settings/history_section.hpp"

namespace tintwell::views::settings {
namespace {

namespace fs = std::filesystem;

// Checks the rules that turn plain state into the texts, button labels, colours and enabled flags
// of the settings groups. Each test fills a small state or passes literal values, calls one
// function and compares what comes back. Most are tables in which a row changes one thing, so a
// failing row points at the rule it covers. No state is shared between the tests.
TEST(SettingsGroupsText, SilencedItemsAreNamedSortedAndUnknownKeysLeftOut) {
  const struct {
    std::set<std::string> dismissed;
    const char* text;
    bool resetEnabled;
  } rows[] = {
      {{}, "No items silenced.", false},
      // Sorted by name, not by key.
      {{"UV-K", "moist"}, "Silenced: Black, Moisturizing Fluid", true},
      {{"waste", "UV-C", "UV-RW"}, "Silenced: Cyan, Rigid White, Waste Tank", true},
      // A key that names no stock item is not shown, yet the reset still has it to clear.
      {{"UV-Q"}, "No items silenced.", true},
      {{"uv-k", "UV-K "}, "No items silenced.", true},
      {{"UV-Q", "UV-FW"}, "Silenced: Flexible White", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(silencedItemsText(row.dismissed), row.text);
    // The reset depends on whether the set holds a key, not on whether the text names an item.
    // Keys are matched exactly, so "uv-k" and "UV-K " name nothing, yet both leave the reset
    // enabled.
    EXPECT_EQ(resetSilencedEnabled(row.dismissed), row.resetEnabled);
  }
}

TEST(SettingsGroupsText, AlertHelpNamesTheCurrentLevel) {
  // The levels cover zero, a negative number and one too large for 32 bits, which would come out
  // as other digits if it were narrowed on the way.
  for (const std::int64_t level :
       {std::int64_t{0}, std::int64_t{3}, std::int64_t{-2}, std::int64_t{1234567890123}}) {
    const std::string text = inkAlertsHelpText(level);
    // The closing bracket directly after the number makes sure no digits, separators or units
    // follow it.
    const std::string named = "currently " + std::to_string(level) + "), a pop-up";
    EXPECT_NE(text.find(named), std::string::npos) << text;
  }
  // Searching backwards from position 0 can only match at the very start, so this checks how the
  // text begins.
  EXPECT_EQ(inkAlertsHelpText(3).rfind("When an installed ink or moisturizing tank", 0), 0U);
  EXPECT_NE(inkAlertsHelpText(3).find("\u201cDon't alert me again\u201d"), std::string::npos);
}

// The line is red exactly when the sync failed, whatever its words: every text a failed sync
// can leave, and results that begin like a failure.
TEST(SettingsGroupsText, TheStudioLineIsRedForAFailedRunWhateverItsText) {
  // The message is built from the real error type and error code, so the row holds the words such
  // a failure actually leaves behind.
  const std::string permissionDenied =
      LogFileReadError("/home/me/logs/2024-05-01/main.log",
                       std::make_error_code(std::errc::permission_denied))
          .what();
  const struct {
    std::string text;
    bool failed;
  } rows[] = {
      {OmniLogImportError::studioLogsNotFound("/nowhere/logs").what(), true},
      {OmniLogImportError::unreadableFile("main.log").what(), true},
      {OmniLogImportError::unsupportedCompression(12).what(), true},
      {OmniLogImportError::noMainLog().what(), true},
      {OmniLogImportError::corruptArchive().what(), true},
      {permissionDenied, true},
      // SQLite's own texts, from the merge or from storing the file times.
      {"database is locked", true},
      {"disk I/O error", true},
      {"attempt to write a readonly database", true},
      {"UNIQUE constraint failed: completed_jobs.task_id", true},
      // Anything else the parser throws.
      {"The Studio logs could not be read.", true},
      {"std::bad_alloc", true},
      {"", true},
      // Results, one of them worded like a failure.
      {"Studio logs are up to date (3 main.log files checked).", false},
      {"Could not be more up to date.", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    StudioBlockState state;
    state.syncStatus = row.text;
    // The text and the flag are set separately, and the colour has to come from the flag. "Could
    // not be more up to date." sounds like a failure but keeps the secondary colour.
    state.syncFailed = row.failed;
    const StudioBlock block = studioBlock(state);
    // The status is optional. An empty text from a failed sync must still arrive as a present,
    // empty status, since nullopt would not equal it.
    EXPECT_EQ(block.status, row.text);
    EXPECT_EQ(block.statusRole, row.failed ? ColorRole::critical : ColorRole::secondaryText);
  }
  // The row above would prove little if the message did not carry the system's own reason, so its
  // wording is checked too.
  EXPECT_NE(permissionDenied.find("Permission denied"), std::string::npos) << permissionDenied;

  // An archive's summary stands in place of a failed sync's line, and is a result.
  OmniLogImportResult result;
  result.logFilesRead = 2;
  StudioBlockState both;
  both.importStatus = model::importSummaryText(result, "archive", std::string("/data/t.sqlite"));
  both.syncStatus = "disk I/O error";
  both.syncFailed = true;
  // The import summary takes both the line and its colour. The sync's failure flag is still set
  // but must not turn the summary red.
  EXPECT_EQ(studioBlock(both).status, both.importStatus);
  EXPECT_EQ(studioBlock(both).statusRole, ColorRole::secondaryText);
}

// The help names the folder it is given: with the user's home as "~", and in full where it
// lies elsewhere (a data folder given on the command line).
TEST(SettingsGroupsText, TheStudioHelpNamesTheFolderItIsGiven) {
  // The expected paths are built from the home folder of whoever runs the test, so the shortened
  // form comes out the same for every user.
  const fs::path home = realHomeDirectory();
  // This path is relative on purpose: joining an absolute path with "/" would replace the folder
  // on the left instead of extending it.
  const fs::path below = "Library/Application Support/xTool Studio/logs";
  const struct {
    fs::path folder;
    std::string shown;
  } rows[] = {
      {home / below, "~/Library/Application Support/xTool Studio/logs"},
      {home / "demo" / below, "~/demo/Library/Application Support/xTool Studio/logs"},
      {fs::path("/srv/tintwell-demo") / below,
       "/srv/tintwell-demo/Library/Application Support/xTool Studio/logs"},
      {fs::path("/srv/a&b") / below, "/srv/a&amp;b/Library/Application Support/xTool Studio/logs"},
  };
  for (const auto& row : rows) {
    const QString help = studioLogsHelpHtml(row.folder);
    // The brackets and code tags fix both ends of the path, so a home folder left in full in front
    // of it would not match. The help is HTML, which is why the "&" in "/srv/a&b" is expected as
    // "&amp;".
    EXPECT_TRUE(help.contains(QStringLiteral("(<code>") + QString::fromStdString(row.shown) +
                              QStringLiteral("</code>)")))
        << help.toStdString();
  }
}

TEST(SettingsGroupsText, StudioButtonsAndLines) {
  const struct {
    bool syncing, importing;
    const char* syncLabel;
    bool syncEnabled;
    const char* importLabel;
    bool importEnabled;
  } rows[] = {
      {false, false, "Sync Studio logs", true, "Import archive\u2026", true},
      {true, false, "Syncing Studio\u2026", false, "Import archive\u2026", false},
      {false, true, "Sync Studio logs", false, "Importing\u2026", false},
      {true, true, "Syncing Studio\u2026", false, "Importing\u2026", false},
  };
  for (const auto& row : rows) {
    // The state is filled by position, so its members' order matters here. Either run disables
    // both buttons, but only the button whose own run is going on changes its label.
    const StudioBlock block = studioBlock({row.syncing, row.importing, {}, {}, false, {}});
    EXPECT_EQ(block.syncLabel, row.syncLabel);
    EXPECT_EQ(block.syncEnabled, row.syncEnabled);
    EXPECT_EQ(block.importLabel, row.importLabel);
    EXPECT_EQ(block.importEnabled, row.importEnabled);
  }

  // The archive's summary stands in place of the sync's status.
  StudioBlockState both;
  both.importStatus = "Processed 1 job";
  both.syncStatus = "Could not read main.log.";
  both.syncFailed = true;
  EXPECT_EQ(studioBlock(both).status, "Processed 1 job");
  EXPECT_EQ(studioBlock(both).statusRole, ColorRole::secondaryText);
  // Once the import summary is gone the sync's line comes back, together with its red colour.
  both.importStatus.reset();
  EXPECT_EQ(studioBlock(both).status, "Could not read main.log.");
  EXPECT_EQ(studioBlock(both).statusRole, ColorRole::critical);
  // A state in which nothing has run has no status at all, as opposed to an empty one.
  EXPECT_FALSE(studioBlock({}).status);
  StudioBlockState failed;
  failed.importError = "The log archive looks damaged.";
  // An import error has its own place in the block and does not fill the status, so the two can be
  // shown separately.
  EXPECT_EQ(studioBlock(failed).error, "The log archive looks damaged.");
  EXPECT_FALSE(studioBlock(failed).status);
}

TEST(SettingsGroupsText, ClearAllIsEnabledByAnyOneOfTheNineThings) {
  // The default content counts as nothing to clear, so it must already hold the default prices. An
  // empty price table is itself a difference, as the "no prices at all" row shows.
  EXPECT_FALSE(clearAllEnabled(ClearableContent{}));

  // The keys stay the same and one price moves by a cent, so comparing keys or sizes alone would
  // miss it.
  const auto changedPrice = [] {
    InkPriceTable p = defaultInkPrices();
    p.begin()->second += 0.01;
    return p;
  };
  // One default price is removed and the rest are untouched, so checking only the prices that are
  // present would miss it.
  const auto missingKey = [] {
    InkPriceTable p = defaultInkPrices();
    p.erase(p.begin());
    return p;
  };
  // The default prices are all there with one key more, so looking up only the default keys would
  // miss it.
  const auto extraKey = [] {
    InkPriceTable p = defaultInkPrices();
    p.emplace("UV-X", 10.0);
    return p;
  };
  const struct {
    const char* what;
    std::function<void(ClearableContent&)> flip;
  } rows[] = {
      {"an activity event", [](ClearableContent& c) { c.events = 1; }},
      {"a completed job", [](ClearableContent& c) { c.completedJobs = 1; }},
      {"a cartridge change", [](ClearableContent& c) { c.cartridgeChanges = 1; }},
      {"an alarm", [](ClearableContent& c) { c.alarms = 1; }},
      {"a stock count", [](ClearableContent& c) { c.onHandEntries = 1; }},
      {"a setup date", [](ClearableContent& c) { c.initialSetupDate = Instant{}; }},
      {"a changed price", [&](ClearableContent& c) { c.cartridgeCosts = changedPrice(); }},
      {"a price missing", [&](ClearableContent& c) { c.cartridgeCosts = missingKey(); }},
      {"a price too many", [&](ClearableContent& c) { c.cartridgeCosts = extraKey(); }},
      {"no prices at all", [](ClearableContent& c) { c.cartridgeCosts.clear(); }},
      {"a counter sample", [](ClearableContent& c) { c.counterSamples = 1; }},
      {"a refill reset", [](ClearableContent& c) { c.refillResets = 1; }},
  };
  for (const auto& row : rows) {
    // Each row starts from fresh content, so the changes do not add up and every row shows that
    // its one change is enough. The setup date row uses a zero instant: having a date counts, not
    // its value.
    ClearableContent content;
    row.flip(content);
    EXPECT_TRUE(clearAllEnabled(content)) << row.what;
  }
}

TEST(SettingsGroupsText, FoldersBelowTheHomeFolderAreWrittenWithATilde) {
  const struct {
    const char* folder;
    const char* home;
    const char* shown;
  } rows[] = {
      {"/home/ana/Library/Application Support/xTool Studio/logs", "/home/ana",
       "~/Library/Application Support/xTool Studio/logs"},
      {"/home/ana/logs", "/home/ana/", "~/logs"},
      {"/home/ana", "/home/ana", "~"},
      // Only a whole folder name matches.
      {"/home/anabel/logs", "/home/ana", "/home/anabel/logs"},
      {"/srv/logs", "/home/ana", "/srv/logs"},
      // A home of "/" would turn every path into "~".
      {"/Library/logs", "/", "/Library/logs"},
      {"/home/ana/logs", "", "/home/ana/logs"},
  };
  for (const auto& row : rows) {
    // A home folder written with or without a trailing slash gives the same result, "~/logs" for
    // "/home/ana/logs". With an empty home or a home of "/" the path is left as it is.
    EXPECT_EQ(folderWithTilde(row.folder, row.home), row.shown) << row.folder << " " << row.home;
  }
}

TEST(SettingsGroupsText, TemporaryBackupName) {
  // The identifier goes into the name unchanged. The page test looks for waiting exports by the
  // "TintwellBackup-" prefix, so the two have to agree.
  EXPECT_EQ(temporaryBackupFileName("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
            "TintwellBackup-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.tintwellbackup");
}

}  // namespace
}  // namespace tintwell::views::settings
