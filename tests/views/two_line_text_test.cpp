// Tile titles and values, and tank serials, wrap onto a second line before they shrink, and
// shrink before they are cut short.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGridLayout>
#include <QTest>
#include <QWidget>

#include "views/dashboard/dashboard_widgets.hpp"
#include "views/kit/fit_label.hpp"
#include "views/kit/text_styles.hpp"
#include "views_test_app.hpp"

namespace tintwell::views {
namespace {

using dashboard::MetricItem;
using dashboard::MetricTile;

// Measures with fractional metrics, so widths in the tests follow whatever font the platform
// supplies.
double advance(const QString& text, const QFont& font) {
  return QFontMetricsF(font).horizontalAdvance(text);
}

// Takes the fitting through its stages by narrowing the width: one line, two lines, smaller type,
// and finally an ellipsis.
TEST(TwoLineText, WrapsThenShrinksThenCutsTheLastLine) {
  const QFont headline = font(TextStyle::headline);
  const int full = headline.pixelSize();
  const QString name = QStringLiteral("Spring catalogue cover sheet final proof");
  // The case widths are fractions of this length. At 0.2, two lines offer 0.4 of it, while text at
  // the smallest scale still needs about 0.7, so it must be cut.
  const double oneLine = advance(name, headline);
  struct Case {
    const char* what;
    QString text;
    int width;
    qsizetype lines;
    bool shrunk;
    bool elided;
  };
  const Case cases[] = {
      {"fits on one line", name, static_cast<int>(oneLine) + 2, 1, false, false},
      {"two lines at full size", name, static_cast<int>(oneLine * 0.6), 2, false, false},
      {"two lines, smaller", name, static_cast<int>(oneLine * 0.5), 2, true, false},
      {"cut short at the smallest size", name, static_cast<int>(oneLine * 0.2), 2, true, true},
      {"one long word breaks inside itself", QStringLiteral("catalogue_cover_sheet_final_v12.png"),
       static_cast<int>(advance(QStringLiteral("catalogue_cover_sheet_final_v12.png"), headline) *
                        0.6),
       2, false, false},
      {"empty", QString(), 40, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Allows shrinking to 0.7 of the size and at most two lines. Empty text still yields one line.
    const FittedText fitted = fitText(c.text, headline, c.width, 0.7, 2);
    EXPECT_EQ(fitted.lines.size(), c.lines);
    EXPECT_EQ(fitted.font.pixelSize() < full, c.shrunk);
    // The limit is rounded up: a 15 pixel font gives 10.5 and may not go below 11. The small
    // subtraction keeps floating-point error from lifting an exact result to the next pixel.
    EXPECT_GE(fitted.font.pixelSize(), static_cast<int>(std::ceil(full * 0.7 - 1e-9)));
    EXPECT_EQ(fitted.elided, c.elided);
    for (const QString& line : fitted.lines) EXPECT_LE(advance(line, fitted.font), c.width);
    if (!c.elided) {
      // Nothing is lost between the lines.
      EXPECT_EQ(fitted.lines.join(QString()).remove(u' '), QString(c.text).remove(u' '));
    } else {
      EXPECT_TRUE(fitted.lines.back().endsWith(QChar(0x2026)));
    }
  }
}

// Changes the text of a tile already on screen, so the new height has to pass up through the
// layouts.
TEST(TwoLineText, TheJobTileShowsALongNameOnTwoLinesAndGrowsForIt) {
  QWidget grid;
  auto* layout = new QGridLayout(&grid);
  MetricItem job{"job", QStringLiteral("doc.text"), QStringLiteral("JOB"), QStringLiteral("Short"),
                 std::nullopt};
  auto* tile = new MetricTile(job);
  auto* neighbour =
      new MetricTile(MetricItem{"progress", QStringLiteral("chart.bar.fill"),
                                QStringLiteral("PROGRESS"), QStringLiteral("42%"), std::nullopt});
  layout->addWidget(tile, 0, 0);
  layout->addWidget(neighbour, 0, 1);
  grid.resize(520, 200);
  grid.show();
  // Lets the first layout happen, so that the height noted below is a real one-line height.
  QCoreApplication::processEvents();
  auto* value = tile->findChild<FitLabel*>(QStringLiteral("value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->fitted().lines.size(), 1);
  const int shortHeight = value->height();

  job.value = QStringLiteral("Spring catalogue cover sheet final proof, second run");
  tile->setItem(job);
  // The label, then the tile, then the grid lay themselves out again.
  for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
  const FittedText shown = value->fitted();
  EXPECT_EQ(shown.lines.size(), 2);
  EXPECT_GE(shown.font.pixelSize(),
            static_cast<int>(std::ceil(font(TextStyle::headline).pixelSize() * 0.7 - 1e-9)));
  EXPECT_GT(value->height(), shortHeight);
  // The label must get the full height its two lines need at the current width.
  EXPECT_GE(value->height(), value->heightForWidth(value->width()));
  // Maps the label into tile coordinates to show that the tile grew with it and does not clip the
  // second line.
  EXPECT_TRUE(tile->rect().contains(QRect(value->mapTo(tile, QPoint(0, 0)), value->size())));

  // A long title takes two lines too, shrinking to no less than three quarters.
  auto* title = tile->findChild<FitLabel*>(QStringLiteral("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->maximumLines(), 2);
  EXPECT_DOUBLE_EQ(title->minimumScale(), 0.75);
}

}  // namespace
}  // namespace tintwell::views
