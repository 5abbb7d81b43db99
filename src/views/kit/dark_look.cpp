#include "views/kit/dark_look.hpp"

#include <QApplication>
#include <QCalendarWidget>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTransform>
#include <QWidget>

#include "views/kit/palette.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views {

namespace {

// Fusion with indicators and fields that show on the dark look. Fusion outlines check boxes,
// radio buttons and text and date fields a shade darker than the window colour; these alone
// get a lighter window colour (they fill nothing with it), everything else is drawn as Fusion
// draws it.
class DarkStyle final : public QProxyStyle {
 public:
  explicit DarkStyle(QStyle* fusion) : QProxyStyle(fusion) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (option != nullptr && element == PE_FrameLineEdit) {
      if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
        drawLighter(element, *frame, fieldOutlineBase(), painter, widget);
        return;
      }
    }
    if (option != nullptr &&
        (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)) {
      // The indicators come with a button option or, in item views, a view item option; the
      // copy keeps the option's own type so that Fusion still reads its fields.
      if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        drawLighter(element, *button, indicatorOutlineBase(), painter, widget);
      } else if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
        drawLighter(element, *item, indicatorOutlineBase(), painter, widget);
      } else {
        drawLighter(element, *option, indicatorOutlineBase(), painter, widget);
      }
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  template <typename Option>
  void drawLighter(PrimitiveElement element, const Option& option, const QColor& window,
                   QPainter* painter, const QWidget* widget) const {
    Option lighter(option);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      lighter.palette.setColor(group, QPalette::Window, window);
    }
    QProxyStyle::drawPrimitive(element, &lighter, painter, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    // The date field's frame, like a text field's.
    if (control == CC_SpinBox) {
      if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
        QStyleOptionSpinBox lighter(*spin);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
          lighter.palette.setColor(group, QPalette::Window, fieldOutlineBase());
        }
        QProxyStyle::drawComplexControl(control, &lighter, painter, widget);
        return;
      }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override {
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    // Fusion leaves a long label only a few pixels from the button's sides.
    if (type == CT_PushButton) size = size.expandedTo(contents + pushButtonPadding() * 2);
    return size;
  }

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) darkenCalendar(*calendar);
  }
  using QProxyStyle::polish;
};

}  // namespace

QSize pushButtonPadding() {
  return {12, 4};
}

void darkenCalendar(QCalendarWidget& calendar) {
  // The stock calendar draws its month bar in the selection colour and the weekend in red.
  QTextCharFormat day;
  day.setForeground(Palette::primaryText());
  for (const auto weekday : {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday,
                             Qt::Saturday, Qt::Sunday}) {
    calendar.setWeekdayTextFormat(weekday, day);
  }
  QTextCharFormat header;
  header.setForeground(Palette::secondaryText());
  calendar.setHeaderTextFormat(header);
  if (auto* bar = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    QPalette colors = bar->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      colors.setColor(group, QPalette::Highlight, Palette::raisedFill());
      colors.setColor(group, QPalette::HighlightedText, Palette::primaryText());
    }
    bar->setPalette(colors);
  }
  // Its month arrows in the project's own chevrons, not the icon theme's green ones.
  const int side = calendar.style()->pixelMetric(QStyle::PM_SmallIconSize);
  const QPixmap next = symbolPixmap(QStringLiteral("chevron.right"), side, Palette::primaryText(),
                                    calendar.devicePixelRatioF());
  if (auto* button = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
    button->setIcon(QIcon(next));
  }
  if (auto* button = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
    button->setIcon(QIcon(next.transformed(QTransform::fromScale(-1, 1))));
  }
}

QColor indicatorOutlineBase() {
  return Palette::makeColor(0.62, 0.63, 0.64);
}

QColor fieldOutlineBase() {
  return Palette::makeColor(0.40, 0.41, 0.42);
}

QPalette darkPalette() {
  QPalette p;
  const auto both = [&p](QPalette::ColorRole role, const QColor& color) {
    p.setColor(QPalette::Active, role, color);
    p.setColor(QPalette::Inactive, role, color);
    p.setColor(QPalette::Disabled, role, color);
  };
  both(QPalette::Window, Palette::pageBackground());
  both(QPalette::Base, Palette::insetCardFill());
  both(QPalette::AlternateBase, Palette::cardFill());
  both(QPalette::Button, Palette::raisedFill());
  both(QPalette::ToolTipBase, Palette::raisedFill());
  both(QPalette::WindowText, Palette::primaryText());
  both(QPalette::Text, Palette::primaryText());
  both(QPalette::ButtonText, Palette::primaryText());
  both(QPalette::ToolTipText, Palette::primaryText());
  both(QPalette::BrightText, Palette::critical());
  both(QPalette::PlaceholderText, Palette::secondaryText());
  both(QPalette::Link, Palette::accent());
  both(QPalette::LinkVisited, Palette::accent());
  both(QPalette::Highlight, selectionHighlight());
  both(QPalette::HighlightedText, Palette::primaryText());

  // Fusion draws bevels and frames from these; greys around the raised fill keep them quiet.
  both(QPalette::Light, Palette::makeColor(0.24, 0.25, 0.26));
  both(QPalette::Midlight, Palette::makeColor(0.19, 0.20, 0.21));
  both(QPalette::Mid, Palette::makeColor(0.12, 0.13, 0.14));
  both(QPalette::Dark, Palette::makeColor(0.06, 0.07, 0.08));
  both(QPalette::Shadow, Palette::makeColor(0.0, 0.0, 0.0));

  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, Palette::unknown());
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, Palette::raisedFill());
  return p;
}

void applyDarkLook(QApplication& application) {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    application.setStyle(new DarkStyle(fusion));  // the application owns the style
  }
  application.setPalette(darkPalette());
  QFont body = application.font();
  body.setPixelSize(pixelSize(TextStyle::body));
  application.setFont(body);
}

void fillWithPageBackground(QWidget& widget) {
  QPalette colors = widget.palette();
  colors.setColor(QPalette::Window, Palette::pageBackground());
  colors.setColor(QPalette::Base, Palette::pageBackground());
  widget.setPalette(colors);
  widget.setAutoFillBackground(true);
}

}  // namespace tintwell::views
