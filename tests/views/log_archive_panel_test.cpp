// The Studio log import panel shows every file the import reads under its first filter.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QRegularExpression>
#include <QWidget>

#include "views/settings/settings_groups_actions.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::settings {
namespace {

// Whether a name filter such as "Studio logs (*.log *.gz)" lets the file name through.
bool lets(const QString& filter, const QString& fileName) {
  const auto open = filter.indexOf(u'(');
  const auto close = filter.lastIndexOf(u')');
  // indexOf gives -1 when a bracket is missing; such a filter lets nothing through.
  if (open < 0 || close < open) return false;
  const QStringList patterns =
      filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
  for (const QString& pattern : patterns) {
    // The converted pattern is anchored to the whole name, so *.log accepts main.log but not
    // main.log.1.
    if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
            .match(fileName)
            .hasMatch()) {
      return true;
    }
  }
  return false;
}

TEST(LogArchivePanel, TheFirstAndSelectedFilterShowsEveryFileTheImportReads) {
  QWidget owner;
  owner.show();
  int picks = 0;
  // The call returns with the panel still open, which is why it can be found among the owner's
  // children by object name.
  openLogArchivePanel(&owner, [&picks](FilePick) { ++picks; });
  auto* panel = owner.findChild<QFileDialog*>(QStringLiteral("logArchivePanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->nameFilters(), logArchiveFilters());
  // Spelled out as well, because comparing with logArchiveFilters() alone would follow any change
  // made there.
  EXPECT_EQ(panel->nameFilters(),
            (QStringList{QStringLiteral("Studio logs (*.log *.txt *.gz *.zip)"),
                         QStringLiteral("All files (*)")}));
  const QString first = panel->selectedNameFilter();
  EXPECT_EQ(first, logArchiveFilters().front());

  struct Case {
    const char* file;
    bool underFirst;
  };
  // The second value is for the first filter only; "All files (*)" has to accept all six names.
  const Case cases[] = {
      {"main.log", true},  {"main.log.gz", true}, {"Studio logs.zip", true},
      {"notes.txt", true}, {"main.log.1", false}, {"backup.tintwellbackup", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(lets(first, QString::fromLatin1(c.file)), c.underFirst);
    EXPECT_TRUE(lets(panel->nameFilters().back(), QString::fromLatin1(c.file)));
  }
  panel->reject();
  // Nothing was chosen, yet the callback has run: cancelling reports back too, and exactly once.
  EXPECT_EQ(picks, 1);
}

}  // namespace
}  // namespace tintwell::views::settings
