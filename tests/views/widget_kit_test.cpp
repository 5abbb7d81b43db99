/*
 * Drives the kit's widgets and checks them by three routes: pixels rendered into an image in
 * memory, sizes and texts read back from getters, and signals counted after simulated clicks and
 * keys. Drawing tests share one helper that lays out and renders a widget over a chosen
 * background, and most compare colours through a second helper that allows a small error per
 * channel. The QApplication that widgets need comes from the included test environment, which
 * registers itself during static initialisation and is set up before the first test. Each test
 * builds its own widgets, so no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <type_traits>
#include <vector>

#include "views/kit/capsule_bar.hpp"
#include "views/kit/card_frame.hpp"
#include "views/kit/color_dot.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/kit/fit_label.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/kit/symbol_label.hpp"
#include "views/kit/text_styles.hpp"
#include "views/kit/wrapping_text.hpp"
#include "views_test_app.hpp"

namespace tintwell::views {
namespace {

// The widget as drawn, in device-independent pixels, over a known background.
QImage drawn(QWidget& widget, QColor background = Qt::black) {
  // Many widgets here are never shown, and Qt normally polishes and lays out on show. Both are
  // requested before the size is read, so fonts, style and child positions are settled when the
  // image is made.
  widget.ensurePolished();
  if (widget.layout() != nullptr) widget.layout()->activate();
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(background);
  // DrawChildren without DrawWindowBackground leaves pixels the widget does not paint at the fill
  // colour. The corner checks depend on this: a background drawn by Qt would cover the red or
  // black they look for.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Colours within a step or two: antialiasing and premultiplying round a little.
void expectColorNear(QRgb actual, QColor expected, int tolerance = 2) {
  // Channels are compared one by one and alpha is ignored. The checks are non-fatal, so one run
  // reports each channel that is off. With the default tolerance, an expected 50 accepts 48 to 52.
  EXPECT_NEAR(qRed(actual), expected.red(), tolerance);
  EXPECT_NEAR(qGreen(actual), expected.green(), tolerance);
  EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance);
}

// --- CardFrame -------------------------------------------------------------------------------

TEST(CardFrame, FillsARoundedCardAndLeavesTheCornersOut) {
  for (const bool inset : {false, true}) {
    CardFrame card(CardBackground{inset, 18});
    card.resize(120, 80);
    const QImage image = drawn(card, Qt::red);
    // The centre is farther than 18 pixels from each edge, so neither the rounding nor the outline
    // can tint it.
    expectColorNear(image.pixel(60, 40), inset ? Palette::insetCardFill() : Palette::cardFill());
    // The corner lies outside the radius of 18.
    expectColorNear(image.pixel(1, 1), Qt::red);
    // Mirrors the pixel at (1, 1). Its middle is 16.5 pixels from the centre of the corner arc on
    // both axes, about 23.3 in a straight line, which is more than 18.
    expectColorNear(image.pixel(118, 78), Qt::red);
  }
}

TEST(CardFrame, TheOutlineIsAFaintLightLine) {
  // Over its own fill, the card's straight edge is a little lighter than the fill.
  CardFrame card(CardBackground{false, 18});
  card.resize(120, 80);
  // The background equals the fill, so antialiasing at the edge cannot mix in a foreign colour and
  // any difference found there comes from the outline.
  const QImage image = drawn(card, Palette::cardFill());
  const int fill = Palette::cardFill().green();
  const int edge = qGreen(image.pixel(60, 0));
  EXPECT_GT(edge, fill);
  EXPECT_LT(edge, fill + 20);
  // An exact match in the third row confines the outline to the first two rows.
  EXPECT_EQ(qGreen(image.pixel(60, 2)), fill);
}

TEST(CardFrame, ASmallCardKeepsItsOutlineInside) {
  // A radius larger than half the card would bulge; it is limited to a half-round end.
  CardFrame card(CardBackground{false, 18});
  card.resize(200, 20);
  // Half of the height 20 limits the radius to 10. The middle of pixel (0, 0) is then 9.5 pixels
  // from the arc's centre on both axes, about 13.4 away, so it must still show the red background.
  const QImage image = drawn(card, Qt::red);
  expectColorNear(image.pixel(100, 10), Palette::cardFill());
  expectColorNear(image.pixel(0, 0), Qt::red);
}

// --- CapsuleBar ------------------------------------------------------------------------------

TEST(CapsuleBar, TheFractionIsClampedToTheTrack) {
  struct Case {
    double given;
    double kept;
  };
  // NaN compares false with both bounds, so ordinary range comparisons let it through; the table
  // demands 0 for it. The infinities go to the nearest end like other values out of range.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {0.0, 0.0}, {0.3, 0.3}, {1.0, 1.0},  {1.04, 1.0},  {-0.03, 0.0},
      {nan, 0.0}, {inf, 1.0}, {-inf, 0.0}, {1e-9, 1e-9},
  };
  for (const Case& c : cases) {
    CapsuleBar bar;
    // Starting from 0.5 makes sure the expected 0 comes from the second call and not from the
    // value a new bar starts with. It also shows that NaN resets the bar and does not keep the
    // earlier fraction.
    bar.setFraction(0.5);
    bar.setFraction(c.given);
    EXPECT_DOUBLE_EQ(bar.fraction(), c.kept) << c.given;
  }
}

TEST(CapsuleBar, ATinyShareStillShowsWhenAStubIsAsked) {
  CapsuleBar bar;
  EXPECT_DOUBLE_EQ(bar.fillWidth(200), 0);
  bar.setFraction(0.003);
  EXPECT_NEAR(bar.fillWidth(200), 0.6, 1e-9);
  bar.setMinimumFillWidth(4);
  EXPECT_DOUBLE_EQ(bar.fillWidth(200), 4);
  EXPECT_DOUBLE_EQ(bar.fillWidth(3), 3);  // never wider than the track
  bar.setFraction(0);
  EXPECT_DOUBLE_EQ(bar.fillWidth(200), 0);  // nothing stays nothing
  bar.setFraction(0.5);
  EXPECT_DOUBLE_EQ(bar.fillWidth(200), 100);
}

TEST(CapsuleBar, DrawsTheFillFromTheLeftInItsColour) {
  CapsuleBar bar;
  bar.setFillColor(QColor(250, 220, 50));
  bar.setBarHeight(10);
  bar.resize(200, 10);
  // A quarter of 200 is 50, so x = 25 lies in the middle of the fill and x = 150 is well clear of
  // its end.
  bar.setFraction(0.25);
  EXPECT_EQ(bar.height(), 10);
  const QImage image = drawn(bar);
  expectColorNear(image.pixel(25, 5), QColor(250, 220, 50));
  // Past the fill, the translucent track over black.
  const QRgb track = image.pixel(150, 5);
  // Over black, a translucent colour shows as its own value scaled by its alpha. Equal red and
  // blue mean the track is neutral there, whereas the fill's 250 and 50 would differ strongly.
  EXPECT_NEAR(qRed(track), 20, 3);
  EXPECT_EQ(qRed(track), qBlue(track));
  // The ends are round.
  expectColorNear(image.pixel(0, 0), Qt::black);
}

// --- FitLabel --------------------------------------------------------------------------------

QFont seventeen() {
  return font(TextStyle::title2, QFont::Bold);
}

// Measures with the font actually in use, so widths derived from it stay meaningful on machines
// with different fonts installed.
int widthOf(const QString& text, const QFont& f) {
  return QFontMetrics(f).horizontalAdvance(text);
}

TEST(FitText, KeepsTheFullSizeWhenTheTextFits) {
  const QString text = QStringLiteral("Ready");
  const FittedText fitted = fitText(text, seventeen(), widthOf(text, seventeen()) + 1, 0.7);
  EXPECT_EQ(fitted.font.pixelSize(), 17);
  EXPECT_EQ(fitted.text, text);
  EXPECT_FALSE(fitted.elided);
}

TEST(FitText, ShrinksBeforeItCutsShort) {
  const QString text = QStringLiteral("Not responding");
  const int full = widthOf(text, seventeen());
  // At 85 percent of the width the text needs roughly 17 x 0.85 = 14.45 pixels, which lies above
  // the floor of 12. Glyph widths do not scale exactly with the size, so the checks accept 12 to
  // 16.
  const FittedText fitted = fitText(text, seventeen(), full * 85 / 100, 0.7);
  EXPECT_LT(fitted.font.pixelSize(), 17);
  EXPECT_GE(fitted.font.pixelSize(), 12);
  EXPECT_EQ(fitted.text, text);
  EXPECT_FALSE(fitted.elided);
  EXPECT_LE(widthOf(text, fitted.font), full * 85 / 100);
  // The largest size that fits: one pixel more would not.
  QFont larger = fitted.font;
  larger.setPixelSize(fitted.font.pixelSize() + 1);
  EXPECT_GT(widthOf(text, larger), full * 85 / 100);
}

TEST(FitText, NeverShrinksBelowTheMinimumScaleThenCutsShort) {
  const QString text = QStringLiteral("Not responding");
  // The 60 pixels are chosen to be too few for these fourteen characters even at the smallest
  // allowed size, which forces both steps: shrinking to the floor, then eliding.
  const FittedText fitted = fitText(text, seventeen(), 60, 0.7);
  EXPECT_EQ(fitted.font.pixelSize(), 12);  // 17 x 0.7 = 11.9, so 12 is the smallest whole size
  EXPECT_TRUE(fitted.elided);
  EXPECT_TRUE(fitted.text.endsWith(QChar(0x2026)));
  // The cut text is measured with the shrunken font and with its ellipsis, since the two together
  // must fit.
  EXPECT_LE(widthOf(fitted.text, fitted.font), 60);

  const FittedText tileTitle = fitText(text, font(TextStyle::caption), 10, 0.75);
  EXPECT_EQ(tileTitle.font.pixelSize(), 8);  // 10 x 0.75 = 7.5
}

TEST(FitText, EdgeCases) {
  const QString text = QStringLiteral("Cleaning");
  // No room at all: the smallest font and nothing but (at most) the ellipsis.
  const FittedText none = fitText(text, seventeen(), 0, 0.7);
  EXPECT_TRUE(none.elided);
  EXPECT_EQ(none.font.pixelSize(), 12);
  // Empty text fits any width, so no ellipsis may be added to it even when the width is 0.
  EXPECT_EQ(fitText(QString(), seventeen(), 0, 0.7).text, QString());
  // A scale of 1 never shrinks; a scale outside 0...1 is taken as its nearest end.
  EXPECT_EQ(fitText(text, seventeen(), 20, 1.0).font.pixelSize(), 17);
  EXPECT_EQ(fitText(text, seventeen(), 20, 3.0).font.pixelSize(), 17);
  // A scale of -1 counts as 0, which removes the floor: the font shrinks until the whole word fits
  // into 20 pixels and nothing is cut. QFont accepts only pixel sizes above zero, so the search
  // still has to end at a positive size.
  const FittedText anySize = fitText(text, seventeen(), 20, -1.0);
  EXPECT_FALSE(anySize.elided);
  EXPECT_LE(widthOf(text, anySize.font), 20);
}

TEST(FitLabel, DrawsWhatFitsAtItsWidth) {
  FitLabel label(QStringLiteral("Not responding"));
  label.setFont(seventeen());
  label.resize(label.sizeHint());
  EXPECT_EQ(label.fitted().font.pixelSize(), 17);
  // Three quarters of the width calls for about 17 x 0.75 = 12.75 pixels. No scale has been set
  // yet, so the label's default minimum must leave room for that.
  label.resize(label.sizeHint().width() * 3 / 4, label.sizeHint().height());
  EXPECT_LT(label.fitted().font.pixelSize(), 17);
  EXPECT_FALSE(label.fitted().elided);
  // There is no resize in between: changing the scale alone must make the label fit its text anew.
  label.setMinimumScale(1.0);
  EXPECT_TRUE(label.fitted().elided);
  // Rows keep their height whatever the text shrinks to.
  EXPECT_EQ(label.minimumSizeHint().height(), label.sizeHint().height());
}

TEST(FitLabel, PaintsInItsColour) {
  FitLabel label(QStringLiteral("\u2588\u2588\u2588\u2588"));  // full blocks: solid ink
  label.setFont(seventeen());
  label.setColor(Palette::critical());
  label.resize(label.sizeHint());
  const QImage image = drawn(label);
  bool found = false;
  // Walks along the middle row until one pixel matches, because the space a font leaves beside its
  // glyphs decides where the ink begins.
  for (int x = 0; x < image.width() && !found; ++x) {
    const QRgb p = image.pixel(x, image.height() / 2);
    found = std::abs(qRed(p) - Palette::critical().red()) <= 2 &&
            std::abs(qGreen(p) - Palette::critical().green()) <= 2;
  }
  EXPECT_TRUE(found);
}

// --- SegmentedControl ------------------------------------------------------------------------

QStringList ranges() {
  return {QStringLiteral("7D"), QStringLiteral("30D"), QStringLiteral("90D"),
          QStringLiteral("All")};
}

TEST(SegmentedControl, StartsOnTheFirstChoice) {
  SegmentedControl control(ranges());
  EXPECT_EQ(control.count(), 4);
  EXPECT_EQ(control.currentIndex(), 0);
  EXPECT_EQ(control.segmentText(3), QStringLiteral("All"));
  // One past the end yields an empty string and an index of -1 yields a null button, so callers
  // may probe outside the range.
  EXPECT_EQ(control.segmentText(4), QString());
  EXPECT_EQ(control.button(-1), nullptr);
  EXPECT_TRUE(control.button(0)->isChecked());

  SegmentedControl empty;
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.currentIndex(), -1);
  // With no segments, 0 is out of range too, so the call is ignored and -1 remains the mark for no
  // choice.
  empty.setCurrentIndex(0);
  EXPECT_EQ(empty.currentIndex(), -1);
}

TEST(SegmentedControl, AClickChoosesOneAndTellsOnce) {
  SegmentedControl control(ranges());
  // The control is not shown, so it is given a size by hand; mouseClick aims at the centre of the
  // button.
  control.resize(control.sizeHint());
  QSignalSpy changed(&control, &SegmentedControl::currentIndexChanged);
  QTest::mouseClick(control.button(2), Qt::LeftButton);
  // A fatal check, because the next line reads the first recorded signal and there must be one.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
  EXPECT_EQ(control.currentIndex(), 2);
  EXPECT_TRUE(control.button(2)->isChecked());
  EXPECT_FALSE(control.button(0)->isChecked());
  // The chosen one again: nothing changes, nothing is told.
  QTest::mouseClick(control.button(2), Qt::LeftButton);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(control.button(2)->isChecked());
}

TEST(SegmentedControl, SettingTheIndexTellsOnlyOnAChange) {
  SegmentedControl control(ranges());
  QSignalSpy changed(&control, &SegmentedControl::currentIndexChanged);
  control.setCurrentIndex(0);
  // An index out of range is ignored, not clamped: clamping 9 would select 3 and send a signal,
  // and the count below would no longer be 0.
  control.setCurrentIndex(9);
  control.setCurrentIndex(-1);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(control.currentIndex(), 0);
  control.setCurrentIndex(3);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(control.button(3)->isChecked());
}

TEST(SegmentedControl, ArrowKeysMoveTheChoiceAndStopAtTheEnds) {
  SegmentedControl control(ranges());
  QSignalSpy changed(&control, &SegmentedControl::currentIndexChanged);
  // Keys go to the control itself, not to one of its buttons.
  QTest::keyClick(&control, Qt::Key_Left);
  EXPECT_EQ(control.currentIndex(), 0);
  // Three of the five presses move from 0 to 3 and the last two do nothing. The earlier press of
  // Left at 0 was silent as well, which leaves three signals in all.
  for (int i = 0; i < 5; ++i) QTest::keyClick(&control, Qt::Key_Right);
  EXPECT_EQ(control.currentIndex(), 3);
  EXPECT_EQ(changed.count(), 3);
  QTest::keyClick(&control, Qt::Key_Left);
  EXPECT_EQ(control.currentIndex(), 2);
}

TEST(SegmentedControl, NewChoicesStartAgainAtTheFirst) {
  SegmentedControl control(ranges());
  control.setCurrentIndex(2);
  // A QPointer becomes null when its object is destroyed. No event loop runs before the check, so
  // the old buttons must be deleted inside setSegments itself; deleteLater would come too late.
  QPointer<QAbstractButton> old = control.button(2);
  QSignalSpy changed(&control, &SegmentedControl::currentIndexChanged);
  control.setSegments({QStringLiteral("Celsius"), QStringLiteral("Fahrenheit")});
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(control.count(), 2);
  EXPECT_EQ(control.currentIndex(), 0);
  // Going from 2 to 0 counts as one change, so a passing state without a choice must not be
  // signalled.
  EXPECT_EQ(changed.count(), 1);
  QTest::mouseClick(control.button(1), Qt::LeftButton);
  EXPECT_EQ(control.currentIndex(), 1);
}

// --- DisclosureSection -----------------------------------------------------------------------

TEST(DisclosureSection, StartsCollapsedAndOpensOnAClick) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* section = new DisclosureSection(QStringLiteral("Ink cost"));
  auto* content = new QLabel(QStringLiteral("prices"));
  section->setContentWidget(content);
  section->setSummary(QStringLiteral("6 of 10 priced"));
  layout->addWidget(section);
  // isVisible is true only when the ancestors are shown too, so the window must be shown before
  // visibility says anything about the section.
  window.show();

  EXPECT_FALSE(section->isExpanded());
  EXPECT_FALSE(content->isVisible());
  EXPECT_FALSE(section->header()->isChecked());

  QSignalSpy changed(section, &DisclosureSection::expandedChanged);
  QTest::mouseClick(section->header(), Qt::LeftButton);
  EXPECT_TRUE(section->isExpanded());
  EXPECT_TRUE(content->isVisible());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_TRUE(changed.at(0).at(0).toBool());

  QTest::mouseClick(section->header(), Qt::LeftButton);
  EXPECT_FALSE(section->isExpanded());
  EXPECT_FALSE(content->isVisible());
  EXPECT_EQ(changed.count(), 2);

  // The section is already collapsed, so no signal may follow. The opening after it is done in
  // code and must also update the header's checked state, which a click would have changed by
  // itself.
  section->setExpanded(false);
  EXPECT_EQ(changed.count(), 2);
  section->setExpanded(true);
  EXPECT_TRUE(section->header()->isChecked());
  EXPECT_TRUE(content->isVisible());
  EXPECT_EQ(changed.count(), 3);
}

TEST(DisclosureSection, TheKeyboardOpensItToo) {
  DisclosureSection section(QStringLiteral("Printer"));
  section.show();
  // A Qt button toggles when Space is released; keyClick sends both the press and the release.
  QTest::keyClick(section.header(), Qt::Key_Space);
  EXPECT_TRUE(section.isExpanded());
}

TEST(DisclosureSection, ContentAddedLaterFollowsTheState) {
  DisclosureSection section(QStringLiteral("Backup"));
  section.show();
  section.setExpanded(true);
  auto* first = new QLabel(QStringLiteral("first"));
  // Qt does not at once show a child that is added to a visible parent, so the section has to show
  // new content itself while it is expanded.
  section.setContentWidget(first);
  EXPECT_TRUE(first->isVisible());

  QPointer<QLabel> replaced = first;
  section.setExpanded(false);
  auto* second = new QLabel(QStringLiteral("second"));
  section.setContentWidget(second);
  // Replaced content is destroyed within setContentWidget, with no event loop in between. Callers
  // must not keep using a plain pointer to the old widget.
  EXPECT_TRUE(replaced.isNull());
  EXPECT_EQ(section.contentWidget(), second);
  EXPECT_FALSE(second->isVisible());
  section.setContentWidget(nullptr);
  EXPECT_EQ(section.contentWidget(), nullptr);
  section.setExpanded(true);  // no content: nothing to show, and no crash
}

// The brightest grey level drawn inside a rectangle of an image.
int brightest(const QImage& image, const QRect& rect) {
  int best = 0;
  // Clipping keeps pixel reads inside the image. If nothing overlaps, the loops do not run and the
  // result is 0. The bounds are inclusive because QRect's bottom and right name the last row and
  // column.
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      best = std::max(best, qGray(image.pixel(x, y)));
    }
  }
  return best;
}

TEST(DisclosureSection, TheSummaryIsACaptionLineUnderTheTitle) {
  DisclosureSection section(QStringLiteral("Cartridge refills"));
  DisclosureHeader& header = *section.header();
  EXPECT_EQ(header.font().pixelSize(), pixelSize(TextStyle::title3));
  EXPECT_TRUE(header.font().bold());
  // Taken before a summary is set, as the baseline for the height the summary adds and gives back
  // at the end.
  const int titleOnly = header.sizeHint().height();
  EXPECT_TRUE(header.summaryRect().isEmpty());

  section.setSummary(QStringLiteral("Refill reset off"));
  section.resize(420, section.sizeHint().height());
  // The section is not shown, so its layout is activated by hand; otherwise the header could still
  // have its old geometry when the rectangles are read.
  section.layout()->activate();
  const QRect title = header.titleRect();
  const QRect summary = header.summaryRect();
  // One column: the summary starts where the title starts, two pixels below it, one caption
  // line high.
  EXPECT_EQ(summary.left(), title.left());
  // QRect's bottom is the last row inside: a title with top 10 and height 20 ends at 29, so the
  // next row is 30 and the summary starts at 32.
  EXPECT_EQ(summary.top(), title.bottom() + 1 + 2);
  EXPECT_EQ(summary.height(), QFontMetrics(font(TextStyle::caption)).height());
  EXPECT_EQ(header.sizeHint().height(), titleOnly + 2 + summary.height());
  EXPECT_GE(header.height(), summary.bottom() + 1);

  // The title is drawn in white, the summary in the secondary grey under it, and nothing to
  // the right of the short title.
  const QImage image = drawn(header, Palette::pageBackground());
  EXPECT_GT(brightest(image, title), 230);
  const int summaryGrey = brightest(image, summary);
  EXPECT_GT(summaryGrey, 80);
  EXPECT_LT(summaryGrey, 170);
  const int titleEnd = title.left() + QFontMetrics(header.font()).horizontalAdvance(header.text());
  // Starts 4 pixels after the text's advance width to stay clear of antialiased edges, and runs to
  // the end of the title's rectangle.
  EXPECT_LT(brightest(image, QRect(QPoint(titleEnd + 4, title.top()), title.bottomRight())), 40);

  // Without a summary the line goes again.
  section.setSummary(QString());
  EXPECT_EQ(header.sizeHint().height(), titleOnly);
}

TEST(DisclosureSection, ALongSummaryIsCutShortNotTheTitle) {
  DisclosureSection section(QStringLiteral("Studio logs"));
  const QString summary =
      QStringLiteral("Last sync 26 Dec 2026 at 13:40:12 \u00b7 12 jobs \u00b7 3 cartridges");
  section.setSummary(summary);
  EXPECT_EQ(section.summary(), summary);
  section.show();
  // The header's size hint has room for the whole summary, so at this width it must appear uncut.
  // The minimum hint used further down leaves room for only part of it.
  section.resize(section.header()->sizeHint().width() + 10, 40);
  section.layout()->activate();
  EXPECT_EQ(section.header()->shownSummary(), summary);
  section.resize(section.header()->minimumSizeHint().width() + 120, 40);
  section.layout()->activate();
  const QString shown = section.header()->shownSummary();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(section.title(), QStringLiteral("Studio logs"));
}

// A wrapped help text in an open section of a scrolling page, as the settings page has them:
// at every width the text gets the height of its lines, no more, and what follows it comes
// right after.
TEST(WrappingText, TakesTheHeightOfItsLinesAtEveryWidth) {
  QScrollArea scroll;
  // Makes the page follow the viewport's width, which is how resizing the scroll area changes
  // where the text wraps.
  scroll.setWidgetResizable(true);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  auto* section = new DisclosureSection(QStringLiteral("Cartridge refills"));
  section->setSummary(QStringLiteral("Refill reset off"));
  auto* content = new QWidget;
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 8, 0, 0);
  inner->setSpacing(12);
  auto* help = new QLabel(QStringLiteral(
      "For people who refill cartridges instead of replacing them. When enabled, right-click a "
      "tank on Tank Information and choose Reset to set remaining ml back to full capacity. "
      "Usage after that reset counts again from Jobs."));
  help->setFont(font(TextStyle::subheadline));
  setWrapping(*help);
  auto* after = new QLabel(QStringLiteral("Allow refill reset"));
  inner->addWidget(help);
  inner->addWidget(after);
  section->setContentWidget(content);
  section->setExpanded(true);
  column->addWidget(section);
  // Takes up the spare height below the section, so the section's widgets are not stretched to
  // fill a tall viewport.
  column->addStretch(1);
  scroll.setWidget(page);

  EXPECT_TRUE(help->wordWrap());
  std::set<int> heights;
  for (const int width : {480, 560, 900}) {
    scroll.resize(width, 640);
    scroll.show();
    // Lets pending resize and layout requests run, because one pass may change the text's width
    // and so call for another height.
    QApplication::processEvents();
    EXPECT_EQ(help->height(), help->heightForWidth(help->width())) << width;
    // Both labels share a parent, so their coordinates compare directly. A gap larger than the
    // spacing of 12 would mean the text was given more height than its lines need.
    EXPECT_EQ(after->y(), help->geometry().bottom() + 1 + inner->spacing()) << width;
    // The set keeps distinct heights; with a single one, the checks above would also pass for text
    // that never wrapped differently.
    heights.insert(help->height());
  }
  EXPECT_GT(heights.size(), 1u);  // the widths really wrap the text differently
}

// --- Kit types ---------------------------------------------------------------------------------

// Tests and the tabs find kit widgets by their type: each type matches only its own widgets.
TEST(KitTypes, EachWidgetTypeFindsOnlyItsOwn) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new CapsuleBar;
  auto* card = new CardFrame;
  auto* fit = new FitLabel(QStringLiteral("fits"));
  auto* dot = new ColorDot(8);
  auto* symbol = new SymbolLabel(QStringLiteral("clock"), QStringLiteral("Time"));
  auto* heading = new SectionHeading(QStringLiteral("bell"), QStringLiteral("Active now"));
  auto* section = new DisclosureSection(QStringLiteral("Printer"));
  auto* segments = new SegmentedControl({QStringLiteral("7D"), QStringLiteral("All")});
  for (QWidget* w :
       std::vector<QWidget*>{bar, card, fit, dot, symbol, heading, section, segments}) {
    layout->addWidget(w);
  }

  // Derives the type to search for from the pointer passed in. findChildren matches through the
  // meta-object, so a class without its own Q_OBJECT macro would be searched for as its base and
  // find too many widgets.
  const auto only = [&window](auto* expected) {
    using Type = std::remove_pointer_t<decltype(expected)>;
    const QList<Type*> found = window.findChildren<Type*>();
    EXPECT_EQ(found.size(), 1) << Type::staticMetaObject.className();
    // Keeps first() from being called on an empty list after the non-fatal size check has failed.
    if (!found.isEmpty()) {
      EXPECT_EQ(found.first(), expected);
    }
  };
  only(bar);
  only(card);
  only(fit);
  only(dot);
  only(heading);
  only(section);
  // The header is not a direct child of the window; findChildren searches all levels by default.
  only(section->header());
  only(segments);
  // A section heading is a symbol label, not the other way round.
  EXPECT_EQ(window.findChildren<SymbolLabel*>().size(), 2);
  EXPECT_EQ(qobject_cast<SymbolLabel*>(heading), heading);
  EXPECT_EQ(qobject_cast<SectionHeading*>(symbol), nullptr);
}

// --- ColorDot and SectionHeading -------------------------------------------------------------

TEST(ColorDot, AFixedCircleInItsColourWithAnOptionalOutline) {
  ColorDot dot(14);
  EXPECT_EQ(dot.size(), QSize(14, 14));
  EXPECT_EQ(dot.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  dot.setColor(Palette::good());
  QImage image = drawn(dot);
  expectColorNear(image.pixel(7, 7), Palette::good());
  expectColorNear(image.pixel(0, 0), Qt::black);

  dot.setStroke(Qt::white, 1.0);
  image = drawn(dot);
  expectColorNear(image.pixel(7, 7), Palette::good());
  // The top row mixes the white rim with what lies next to it, so the check asks for a clear rise
  // in red and not for an exact colour.
  EXPECT_GT(qRed(image.pixel(7, 0)), qRed(Palette::good().rgb()) + 40);  // the rim is lighter

  dot.setDiameter(8);
  EXPECT_EQ(dot.size(), QSize(8, 8));
  // A diameter of 0 is raised to 1, so the dot does not end up with an empty size.
  dot.setDiameter(0);
  EXPECT_EQ(dot.size(), QSize(1, 1));
}

TEST(SectionHeading, HeadlineInTheAccentWithItsSymbol) {
  SectionHeading heading(QStringLiteral("exclamationmark.triangle.fill"),
                         QStringLiteral("Active now"));
  EXPECT_EQ(heading.title(), QStringLiteral("Active now"));
  EXPECT_EQ(heading.systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
  EXPECT_EQ(heading.textLabel()->font().pixelSize(), 13);
  EXPECT_TRUE(heading.textLabel()->font().bold());
  EXPECT_EQ(heading.textLabel()->palette().color(QPalette::WindowText), Palette::accent());
  // Fatal, because a null pixmap would give an image without pixels and the search below would
  // fail without showing why.
  ASSERT_FALSE(heading.iconLabel()->pixmap().isNull());
  const QImage icon =
      heading.iconLabel()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // Somewhere the triangle is solid accent.
  bool accent = false;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb p = icon.pixel(x, y);
      // Counts fully opaque pixels only: at the antialiased edges, rounding may shift the colour.
      // Converting to ARGB32 has already undone any premultiplied alpha.
      accent = accent || (qAlpha(p) == 255 && std::abs(qBlue(p) - Palette::accent().blue()) <= 2 &&
                          std::abs(qRed(p) - Palette::accent().red()) <= 2);
    }
  }
  EXPECT_TRUE(accent);
}

}  // namespace
}  // namespace tintwell::views
