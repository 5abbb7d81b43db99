/*
 * Builds two contact sheets of the shared widgets and registers them as pictures. Small builder
 * functions return a layout of unparented widgets; group() puts such a layout into a titled card,
 * and page() installs the outermost layout on one root widget. From then on Qt's parent tree owns
 * the widgets, so the unique_ptr handed to the renderer frees the whole sheet. The static
 * registration at the end only stores the two maker functions before main() runs; the renderer
 * calls them once a QApplication exists, which Qt requires before a widget is made.
 */
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include "scene_registry.hpp"
#include "views/kit/capsule_bar.hpp"
#include "views/kit/card_frame.hpp"
#include "views/kit/color_dot.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/fit_label.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/symbol_label.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views::screenshots {

namespace {

// The label has no parent yet, so the caller must put it in a layout that ends up on a widget;
// until then nothing owns it.
QLabel* text(const QString& content, TextStyle style = TextStyle::body,
             const QColor& color = Palette::primaryText()) {
  auto* label = new QLabel(content);
  label->setFont(font(style));
  // palette() gives a read-only reference, so the palette is copied, changed and set back.
  // WindowText is the role a QLabel draws plain text with; the other roles keep their values.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  return label;
}

QLabel* caption(const QString& content) {
  return text(content, TextStyle::caption, Palette::secondaryText());
}

// A titled card holding one group of the gallery.
CardFrame* group(const QString& title, QLayout* content) {
  auto* card = new CardFrame;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(10);
  column->addWidget(text(title, TextStyle::headline, Palette::accent()));
  // addLayout() takes ownership of the content and moves its widgets under the card, so a layout
  // can be handed to group() just once.
  column->addLayout(content);
  // The stretch takes up spare height, which keeps the content at the top when the neighbouring
  // card in the same gallery row is taller.
  column->addStretch(1);
  return card;
}

class Swatch final : public QWidget {
 public:
  // The fixed size keeps the samples alike, however much room the grid has to give.
  explicit Swatch(QColor color) : color_(color) { setFixedSize(44, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::makeWhite(0.12), 1));
    painter.setBrush(color_);
    // A 1 px pen is centred on the outline, so the rectangle is pulled in by half a pixel per
    // side: 44 by 28 becomes 0.5 to 43.5 across and 0.5 to 27.5 down. Drawn on the bare rect, the
    // outer half of the stroke would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }

 private:
  QColor color_;
};

QLayout* paletteSwatches() {
  struct Entry {
    const char* name;
    QColor color;
  };
  const Entry entries[] = {
      {"pageBackground", Palette::pageBackground()},
      {"cardFill", Palette::cardFill()},
      {"insetCardFill", Palette::insetCardFill()},
      {"raisedFill", Palette::raisedFill()},
      {"cardStroke", Palette::cardStroke()},
      {"accent", Palette::accent()},
      {"secondaryText", Palette::secondaryText()},
      {"primaryText", Palette::primaryText()},
      {"good", Palette::good()},
      {"info", Palette::info()},
      {"warning", Palette::warning()},
      {"critical", Palette::critical()},
      {"unknown", Palette::unknown()},
  };
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);
  int i = 0;
  for (const Entry& e : entries) {
    // Fills downwards, seven to a column, with two grid columns per group for the swatch and its
    // name. The 13 entries make groups of 7 and 6: entry 9 ("info") lands in row 2, its swatch in
    // column 2 and its name in column 3.
    const int row = i % 7;
    const int column = (i / 7) * 2;
    grid->addWidget(new Swatch(e.color), row, column);
    grid->addWidget(text(QString::fromLatin1(e.name), TextStyle::subheadline), row, column + 1);
    ++i;
  }
  return grid;
}

QLayout* textStyles() {
  struct Entry {
    const char* name;
    TextStyle style;
  };
  const Entry entries[] = {
      {"largeTitle", TextStyle::largeTitle}, {"title", TextStyle::title},
      {"title2", TextStyle::title2},         {"title3", TextStyle::title3},
      {"headline", TextStyle::headline},     {"body", TextStyle::body},
      {"callout", TextStyle::callout},       {"subheadline", TextStyle::subheadline},
      {"footnote", TextStyle::footnote},     {"caption", TextStyle::caption},
      {"caption2", TextStyle::caption2},
  };
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  for (const Entry& e : entries) {
    // The size is read from the kit rather than written in the table above, so the printed number
    // follows a change to the style.
    const QString size = QString::number(pixelSize(e.style));
    column->addWidget(text(QString::fromLatin1(e.name) + QStringLiteral(" ") + size +
                               QStringLiteral(" px \u00b7 Tintwell 42%"),
                           e.style));
  }
  return column;
}

QLayout* cards() {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  // The flag picks the card background and both sample texts; minimum size, margins and fonts stay
  // the same, so the two cards can be compared side by side.
  for (const bool inset : {false, true}) {
    auto* card = new CardFrame(CardBackground{inset, 18});
    card->setMinimumSize(150, 64);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(10, 10, 10, 10);
    inner->addWidget(caption(inset ? QStringLiteral("Inset card") : QStringLiteral("Card")));
    inner->addWidget(
        text(inset ? QStringLiteral("125.0 ml") : QStringLiteral("63%"), TextStyle::title3));
    row->addWidget(card);
  }
  column->addLayout(row);
  column->addWidget(new SectionHeading(QStringLiteral("exclamationmark.triangle.fill"),
                                       QStringLiteral("Active now")));
  auto* plain = new SymbolLabel(QStringLiteral("printer.fill"), QStringLiteral("Printer status"));
  plain->setColor(Palette::secondaryText());
  plain->setTextFont(font(TextStyle::subheadline));
  column->addWidget(plain);
  return column;
}

QLayout* capsuleBars() {
  struct Entry {
    const char* label;
    double fraction;
    QColor color;
    int height;
    int stub;
  };
  // The fractions cover the edges of the range. 1.3 is passed on as it is, so the clamping is left
  // to CapsuleBar. 0.001 of a 200 px bar would be 0.2 px, too little to see, which is why that row
  // asks for a minimum fill of 4 px.
  const Entry entries[] = {
      {"Cyan 72%", 0.72, inkColor(std::string_view("UV Cyan")), 8, 0},
      {"Magenta 15%", 0.15, inkColor(std::string_view("UV Magenta")), 8, 0},
      {"White 100%", 1.0, inkColor(std::string_view("UV White")), 8, 0},
      {"Yellow 130% (clamped)", 1.3, inkColor(std::string_view("UV Yellow")), 8, 0},
      {"Empty", 0.0, Palette::warning(), 8, 0},
      {"0.1% with a 4 px stub", 0.001, Palette::info(), 10, 4},
      {"Cleaning 40%, height 10", 0.4, Palette::warning(), 10, 0},
  };
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  int row = 0;
  for (const Entry& e : entries) {
    grid->addWidget(caption(QString::fromUtf8(e.label)), row, 0);
    auto* bar = new CapsuleBar;
    bar->setFraction(e.fraction);
    bar->setFillColor(e.color);
    bar->setBarHeight(e.height);
    bar->setMinimumFillWidth(e.stub);
    bar->setMinimumWidth(200);
    grid->addWidget(bar, row, 1);
    ++row;
  }
  // Only the bar column stretches, so the captions stay as narrow as their text and the bars share
  // one width.
  grid->setColumnStretch(1, 1);
  return grid;
}

QLayout* fitLabels() {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  const QString sample = QStringLiteral("Not responding");
  int row = 0;
  for (const int width : {200, 110, 92, 60}) {
    grid->addWidget(caption(QString::number(width) + QStringLiteral(" px")), row, 0);
    auto* label = new FitLabel(sample);
    label->setFont(font(TextStyle::title2, QFont::Bold));
    // setFixedWidth() resizes the label at once, even though it is not shown and no layout has
    // run, so the label already has this row's width when fitted() is called below.
    label->setFixedWidth(width);
    // Must follow setFont(), because the height hint is taken for the font set at that moment.
    label->setFixedHeight(label->minimumSizeHint().height());
    auto* frame = new CardFrame(CardBackground{true, 6});
    auto* inner = new QHBoxLayout(frame);
    inner->setContentsMargins(6, 4, 6, 4);
    inner->addWidget(label);
    // Without the alignment the frame would be stretched over the whole cell, and the rows would
    // no longer show their different widths.
    grid->addWidget(frame, row, 1, Qt::AlignLeft);
    // Read back after font and width are set, so the caption reports the pixel size reached for
    // this width and whether the text was also cut.
    const FittedText fitted = label->fitted();
    grid->addWidget(caption(QString::number(fitted.font.pixelSize()) + QStringLiteral(" px") +
                            (fitted.elided ? QStringLiteral(", cut short") : QString())),
                    row, 2);
    ++row;
  }
  // Column 3 holds no widget; it swallows the spare width so that the result captions stay next to
  // their frames.
  grid->setColumnStretch(3, 1);
  return grid;
}

QLayout* segmentedControls() {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* ranges = new SegmentedControl(
      {QStringLiteral("7D"), QStringLiteral("30D"), QStringLiteral("90D"), QStringLiteral("All")});
  // Indexes count from zero: 1 selects "30D" here, and 3 selects "Tanks" in the control below.
  ranges->setCurrentIndex(1);
  ranges->setMaximumWidth(260);
  column->addWidget(ranges);
  auto* filters =
      new SegmentedControl({QStringLiteral("All"), QStringLiteral("Jobs"), QStringLiteral("Alarms"),
                            QStringLiteral("Tanks"), QStringLiteral("Activity")});
  filters->setCurrentIndex(3);
  column->addWidget(filters);
  auto* disabled = new SegmentedControl({QStringLiteral("Celsius"), QStringLiteral("Fahrenheit")});
  // Disabled without choosing an index, so it shows the control's initial selection in its
  // disabled look.
  disabled->setEnabled(false);
  disabled->setMaximumWidth(220);
  column->addWidget(disabled);
  return column;
}

QLayout* disclosures() {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  auto* closed = new DisclosureSection(QStringLiteral("Printer"));
  closed->setSummary(QStringLiteral("192.168.1.40 \u00b7 paired"));
  // The closed section gets real content too, so the picture would give it away if a collapsed
  // section still showed its content.
  closed->setContentWidget(caption(QStringLiteral("hidden")));
  column->addWidget(closed);

  auto* open = new DisclosureSection(QStringLiteral("Ink cost"));
  open->setSummary(QStringLiteral("6 of 10 priced"));
  auto* content = new QWidget;
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(20, 0, 0, 0);
  inner->addWidget(text(QStringLiteral("UV-C \u00b7 125 ml   $19.99"), TextStyle::subheadline));
  inner->addWidget(text(QStringLiteral("UV-M \u00b7 125 ml   $19.99"), TextStyle::subheadline));
  open->setContentWidget(content);
  open->setExpanded(true);
  column->addWidget(open);

  auto* longSummary = new DisclosureSection(QStringLiteral("Studio logs"));
  longSummary->setSummary(QStringLiteral(
      "Last sync 26 Dec 2026 at 13:40:12 \u00b7 12 jobs \u00b7 3 cartridges \u00b7 1 alert"));
  // The narrow limit leaves the long summary little room beside the title, to show how the section
  // copes.
  longSummary->setMaximumWidth(330);
  column->addWidget(longSummary);
  return column;
}

QLayout* toggles() {
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  auto* off = new QCheckBox(QStringLiteral("Suppress Ink Low alerts"));
  column->addWidget(off);
  auto* on = new QCheckBox(QStringLiteral("Allow refill reset on Tank Information"));
  on->setChecked(true);
  column->addWidget(on);
  auto* disabled = new QCheckBox(QStringLiteral("Disabled, unticked"));
  disabled->setEnabled(false);
  column->addWidget(disabled);
  auto* radios = new QHBoxLayout;
  radios->setSpacing(16);
  auto* celsius = new QRadioButton(QStringLiteral("Celsius"));
  // Radio buttons exclude one another among siblings with the same parent. These two get theirs
  // when group() adds the layout to its card, so they form one pair within it.
  celsius->setChecked(true);
  radios->addWidget(celsius);
  radios->addWidget(new QRadioButton(QStringLiteral("Fahrenheit")));
  radios->addStretch(1);
  column->addLayout(radios);
  return column;
}

QLayout* fields() {
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  auto* empty = new QLineEdit;
  // A placeholder is drawn only while the field has no text, so this field must stay empty.
  empty->setPlaceholderText(QStringLiteral("192.168.1.20"));
  column->addWidget(empty);
  column->addWidget(new QLineEdit(QStringLiteral("10.0.0.4")));
  auto* disabled = new QLineEdit(QStringLiteral("Disabled"));
  disabled->setEnabled(false);
  column->addWidget(disabled);
  auto* date = new QDateEdit(QDate(2026, 1, 12));
  // "MMM" is the short month name in the widget's locale, so the wording of this field can differ
  // between machines.
  date->setDisplayFormat(QStringLiteral("d MMM yyyy"));
  date->setCalendarPopup(true);
  // The alignment keeps the date field at its hinted width, while the line edits above fill the
  // column.
  column->addWidget(date, 0, Qt::AlignLeft);
  return column;
}

QLayout* colorDots() {
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  auto* status = new QHBoxLayout;
  status->setSpacing(8);
  for (const QColor& c : {Palette::info(), Palette::good(), Palette::warning(), Palette::critical(),
                          Palette::secondaryText()}) {
    auto* dot = new ColorDot(8);
    dot->setColor(c);
    status->addWidget(dot);
  }
  status->addWidget(caption(QStringLiteral("8 px status lights")));
  status->addStretch(1);
  column->addLayout(status);
  auto* inks = new QHBoxLayout;
  inks->setSpacing(8);
  for (const char* name : {"UV Cyan", "UV Magenta", "UV Yellow", "UV Black", "UV White",
                           "UV Varnish", "Moisturizing Fluid", "Waste Tank", "Other"}) {
    auto* dot = new ColorDot(14);
    // The name is the key for the colour lookup and also the tooltip, so a changed spelling
    // changes what is looked up.
    dot->setColor(inkColor(std::string_view(name)));
    dot->setStroke(Palette::makeWhite(0.15), 1.0);
    dot->setToolTip(QString::fromLatin1(name));
    inks->addWidget(dot);
  }
  inks->addWidget(caption(QStringLiteral("14 px ink dots, outlined")));
  inks->addStretch(1);
  column->addLayout(inks);
  return column;
}

QLayout* iconRow(int pixels, const QColor& tint, bool withNames) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(withNames ? 18 : 10);
  grid->setVerticalSpacing(withNames ? 4 : 10);
  const int columns = withNames ? 6 : 17;
  int i = 0;
  // A local vector, so the extra name added next does not end up in the kit's own list.
  std::vector<QString> names = symbolNames();
  // Added last, to show in the final cell what symbolPixmap() returns for a name that is not meant
  // to exist.
  names.push_back(QStringLiteral("no.such.symbol"));
  for (const QString& name : names) {
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(name, pixels, tint));
    // Holds the cell at the requested size even if the pixmap comes back empty.
    icon->setFixedSize(pixels, pixels);
    icon->setToolTip(name);
    // With names, an icon line takes two grid rows, one for icons and one for names. Icon 8 of a
    // six-column sheet goes to row 2, column 2, with its name in row 3; without names, icon 20 of
    // 17 columns goes to row 1, column 3.
    const int row = (i / columns) * (withNames ? 2 : 1);
    const int column = i % columns;
    grid->addWidget(icon, row, column, Qt::AlignHCenter);
    if (withNames) {
      auto* label = caption(name);
      label->setFont(font(TextStyle::caption2));
      grid->addWidget(label, row + 1, column, Qt::AlignHCenter | Qt::AlignTop);
    }
    ++i;
  }
  return grid;
}

QWidget* page(QLayout* content, const QSize& minimum) {
  auto* widget = new QWidget;
  widget->setAutoFillBackground(true);
  widget->setLayout(content);
  // A zero in `minimum` leaves that direction to the layout: both callers fix a least width and
  // let the content decide the height.
  widget->setMinimumSize(minimum);
  return widget;
}

}  // namespace

// One page of every shared widget in a few states, the palette and the text styles.
std::unique_ptr<QWidget> makeKitGallery() {
  auto* grid = new QGridLayout;
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setSpacing(16);
  auto* title = text(QStringLiteral("Tintwell"), TextStyle::largeTitle);
  // Starts from the label's own font so that only the weight changes and the large title size is
  // kept.
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  // Title and version differ in size; baseline alignment makes them stand on one line of text.
  header->addWidget(title, 0, Qt::AlignBaseline);
  header->addWidget(text(appVersionText(), TextStyle::subheadline, Palette::secondaryText()), 0,
                    Qt::AlignBaseline);
  header->addStretch(1);
  grid->addLayout(header, 0, 0, 1, 2);
  grid->addWidget(group(QStringLiteral("Palette"), paletteSwatches()), 1, 0);
  grid->addWidget(group(QStringLiteral("Text styles"), textStyles()), 1, 1);
  grid->addWidget(group(QStringLiteral("Cards and headings"), cards()), 2, 0);
  grid->addWidget(group(QStringLiteral("Capsule bars"), capsuleBars()), 2, 1);
  grid->addWidget(group(QStringLiteral("Shrink, then cut short"), fitLabels()), 3, 0);
  grid->addWidget(group(QStringLiteral("Segmented controls"), segmentedControls()), 3, 1);
  grid->addWidget(group(QStringLiteral("Disclosure sections"), disclosures()), 4, 0);
  grid->addWidget(group(QStringLiteral("Colour dots"), colorDots()), 4, 1);
  grid->addWidget(group(QStringLiteral("Toggles"), toggles()), 5, 0);
  grid->addWidget(group(QStringLiteral("Fields"), fields()), 5, 1);
  grid->addWidget(group(QStringLiteral("Icons, 16 px"), iconRow(16, Palette::primaryText(), false)),
                  6, 0, 1, 2);
  // Equal stretch factors share spare width evenly between the two card columns.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  return std::unique_ptr<QWidget>(page(grid, QSize(1040, 0)));
}

// Every icon, large, in the colours the views draw them in.
std::unique_ptr<QWidget> makeIconSheet() {
  auto* column = new QVBoxLayout;
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(group(QStringLiteral("Icons, 64 px, primary text"),
                          iconRow(64, Palette::primaryText(), true)));
  column->addWidget(group(QStringLiteral("Icons, 32 px, primary text"),
                          iconRow(32, Palette::primaryText(), true)));
  // The small sizes go without names, 17 to a line instead of 6.
  column->addWidget(
      group(QStringLiteral("Icons, 20 px, accent"), iconRow(20, Palette::accent(), false)));
  column->addWidget(group(QStringLiteral("Icons, 13 px, secondary text"),
                          iconRow(13, Palette::secondaryText(), false)));
  return std::unique_ptr<QWidget>(page(column, QSize(900, 0)));
}

// No widget is made here, only the functions are stored. The registry is a static inside
// registeredScenes(), created on first use, so this works in whatever order the files are
// initialised. Without a size, the renderer calls adjustSize().
const SceneRegistration kitScenes({
    {"kit-gallery.png", makeKitGallery, std::nullopt},
    {"kit-icons.png", makeIconSheet, std::nullopt},
});

}  // namespace tintwell::views::screenshots
