#pragma once

#include <QColor>
#include <QPalette>
#include <QSize>

class QApplication;
class QCalendarWidget;
class QWidget;

namespace tintwell::views {

// The application palette of the dark look, built from Palette.
QPalette darkPalette();

// The grey a checkbox's or radio button's outline is drawn from, so that an unticked box stands
// out from the dark page (Fusion derives that outline from the window colour, which here is
// nearly black).
QColor indicatorOutlineBase();
// The same for the frames of text and date fields: a quieter grey, as fields are many.
QColor fieldOutlineBase();

// The least room a push button keeps between its label and each side (left and right, top and
// bottom).
QSize pushButtonPadding();

// A calendar (a date picker's pop-up) in the dark look: its month bar on a raised grey with the
// project's chevrons, every weekday in the primary text colour, the weekday names grey. The style
// does this to each calendar it polishes.
void darkenCalendar(QCalendarWidget& calendar);

// Paints the widget, and what it holds, on the dark page colour: for a tab's page, a scroll
// area's viewport and the lists on it.
void fillWithPageBackground(QWidget& widget);

// Fusion, the dark palette and the body font for the whole application: the same look on every
// platform, whatever the desktop's own theme.
void applyDarkLook(QApplication& application);

}  // namespace tintwell::views
