/*
 * Turns page rows, which hold a kind, a position and a gap, into texts and paints them. The tab
 * passes rows in through resetRows or updateRows; the model looks up the entry behind a position
 * when its texts are first asked for and caches them by row number. The delegate measures and
 * paints from the model's rows and content, not through data(). Painting and the click test share
 * allowRect, so "Allow" is hit where it is drawn. Positions can outlive the lists they point into,
 * so a lookup past the end gives no content.
 */
#include "views/activity/activity_list.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "model/tintwell_view_model.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/row_text.hpp"
#include "views/kit/symbol_icons.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views::activity {

namespace {

constexpr int textSpacing = 2;      // between a row's title and its second line
constexpr int columnSpacing = 8;    // between the texts and the trailing text
constexpr int symbolSpacing = 6;    // between a heading's symbol and its title
constexpr int notificationGap = 8;  // between the symbol, the text and "Allow"
constexpr int footnoteSpacing = 6;  // between the notification line and its footnote

// The kinds drawn by paintFeedRow from a FeedRowDescription. The other kinds have a height and a
// painting branch of their own, so a new kind has to be placed on one side or the other.
bool isFeedRow(PageRowKind kind) {
  return kind == PageRowKind::event || kind == PageRowKind::alarm || kind == PageRowKind::change ||
         kind == PageRowKind::activeAlarm;
}

}  // namespace

// The view model is kept by reference and read on later lookups, so it has to outlive this object.
ActivityListModel::ActivityListModel(const model::TintwellViewModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {}

// A flat list: a valid parent is a row, and rows have no children.
int ActivityListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ActivityListModel::data(const QModelIndex& index, int role) const {
  // Other roles get nothing, as the delegate takes fonts, colours and sizes from its own members
  // and from content().
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  const PageRowContent* row = content(index.row());
  if (!row) return {};
  switch (row->kind) {
    case PageRowKind::activeHeading:
    case PageRowKind::emptyText:
      return row->text;
    case PageRowKind::notificationLine:
      return row->notification.text;
    default:
      // Display text is the title alone. Accessible text joins title, detail and trailing text
      // with spaces, since a screen reader has no other way to the two texts painted beside the
      // title.
      return role == Qt::DisplayRole
                 ? row->row.title
                 : row->row.title + u' ' + row->row.detail + u' ' + row->row.trailing;
  }
}

void ActivityListModel::resetRows(std::vector<PageRow> rows, ActivityFeedFilter filter,
                                  bool notificationsAllowed) {
  beginResetModel();
  rows_ = std::move(rows);
  filter_ = filter;
  notificationsAllowed_ = notificationsAllowed;
  // The cache is keyed by row number, and the empty text depends on filter_, so entries made for
  // the old rows must not survive the reset.
  contents_.clear();
  endResetModel();
}

// Finds the rows that are equal at the start and at the end, then removes and inserts just the
// stretch between them. Going from A B D to A B C D gives prefix 2 and suffix 1: nothing is
// removed and row 2 is inserted. Rows are compared by kind, index and gap, not by text, so a
// caller whose entries changed in place has to send dataChanged itself.
void ActivityListModel::updateRows(std::vector<PageRow> rows, bool notificationsAllowed) {
  const std::size_t oldCount = rows_.size();
  const std::size_t newCount = rows.size();
  std::size_t prefix = 0;
  while (prefix < oldCount && prefix < newCount && rows_[prefix] == rows[prefix]) ++prefix;
  std::size_t suffix = 0;
  // The suffix may not reach into the prefix. From A A to A the prefix is 1 and the suffix has to
  // stay 0; counting the same A twice would make newCount - prefix - suffix wrap around, as the
  // counts are unsigned.
  while (suffix < oldCount - prefix && suffix < newCount - prefix &&
         rows_[oldCount - 1 - suffix] == rows[newCount - 1 - suffix]) {
    ++suffix;
  }
  // Positions shift: every row's texts are made again when drawn.
  contents_.clear();
  const int first = static_cast<int>(prefix);
  if (oldCount - prefix - suffix > 0) {
    // Qt takes an inclusive last row, hence the - 1, while the erase below takes an exclusive end.
    beginRemoveRows({}, first, static_cast<int>(oldCount - suffix) - 1);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(prefix),
                rows_.begin() + static_cast<std::ptrdiff_t>(oldCount - suffix));
    endRemoveRows();
  }
  if (newCount - prefix - suffix > 0) {
    // After the removal rows_ holds just the prefix and the suffix, so the new stretch goes in at
    // the same first row.
    beginInsertRows({}, first, static_cast<int>(newCount - suffix) - 1);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(prefix),
                 rows.begin() + static_cast<std::ptrdiff_t>(prefix),
                 rows.begin() + static_cast<std::ptrdiff_t>(newCount - suffix));
    endInsertRows();
  }
  // A PageRow does not carry the permission, so the notification line compares equal above and its
  // repaint has to be asked for here.
  if (notificationsAllowed != notificationsAllowed_) {
    notificationsAllowed_ = notificationsAllowed;
    const int line = rowOf(PageRowKind::notificationLine);
    if (line >= 0) Q_EMIT dataChanged(index(line), index(line));
  }
}

// Gives the first row of the kind, or -1 when the page has none.
int ActivityListModel::rowOf(PageRowKind kind) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].kind == kind) return static_cast<int>(i);
  }
  return -1;
}

// Reads the view model's lists as they are now, while the row was built from an earlier state.
// Each lookup is therefore checked against the current size, and a position past the end gives
// nullopt instead of reading out of range.
std::optional<PageRowContent> ActivityListModel::makeContent(const PageRow& row) const {
  PageRowContent content;
  content.kind = row.kind;
  switch (row.kind) {
    case PageRowKind::activeHeading:
      content.text = activeNowTitle;
      return content;
    case PageRowKind::emptyText:
      content.text = emptyText(filter_);
      return content;
    case PageRowKind::notificationLine:
      content.notification = notificationLine(notificationsAllowed_);
      return content;
    case PageRowKind::activeAlarm: {
      const auto& alarms = model_.snapshot().alarms;
      if (row.index >= alarms.size()) return std::nullopt;
      content.row = describeActiveAlarm(alarms[row.index]);
      return content;
    }
    case PageRowKind::event: {
      const auto& events = model_.events();
      if (row.index >= events.size()) return std::nullopt;
      content.row = describeEvent(events[row.index]);
      return content;
    }
    case PageRowKind::alarm: {
      const auto& alarms = model_.alarmHistory();
      if (row.index >= alarms.size()) return std::nullopt;
      content.row = describeAlarm(alarms[row.index]);
      return content;
    }
    case PageRowKind::change: {
      const auto& changes = model_.cartridgeChanges();
      if (row.index >= changes.size()) return std::nullopt;
      content.row = describeChange(changes[row.index]);
      return content;
    }
  }
  return std::nullopt;
}

// The cache owns the returned object. The pointer is good until the cache is cleared or drops the
// entry to make room, so use it at once and don't store it. A failed lookup is not cached and is
// tried again on the next call.
const PageRowContent* ActivityListModel::content(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
  if (PageRowContent* cached = contents_.object(row)) return cached;
  auto made = makeContent(rows_[static_cast<std::size_t>(row)]);
  if (!made) return nullptr;
  auto* stored = new PageRowContent(std::move(*made));
  // An entry costs 1 of the 512 allowed, so the insert itself cannot reject and delete the new
  // object, and stored can be returned.
  contents_.insert(row, stored);
  return stored;
}

// Answers from the event itself without making the row's texts, so measuring a long feed does not
// fill the cache. Only events can be single-line; alarms and changes keep the height of two lines
// even if their detail is empty.
bool ActivityListModel::isSingleLine(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return true;
  const PageRow& page = rows_[static_cast<std::size_t>(row)];
  if (page.kind != PageRowKind::event) return false;
  const auto& events = model_.events();
  return page.index >= events.size() || events[page.index].detail.empty();
}

ActivityRowDelegate::ActivityRowDelegate(ActivityListModel& rows, QListView& view,
                                         std::function<void()> allow)
    : QStyledItemDelegate(&view),
      rows_(rows),
      view_(view),
      allow_(std::move(allow)),
      titleFont_(font(TextStyle::subheadline, QFont::DemiBold)),
      detailFont_(font(TextStyle::caption)),
      dateFont_(font(TextStyle::caption2)),
      activeFont_(font(TextStyle::caption2, QFont::DemiBold)),
      headingFont_(font(TextStyle::headline)),
      emptyFont_(font(TextStyle::subheadline)),
      buttonFont_(font(TextStyle::body)),
      footnoteFont_(font(TextStyle::caption)) {}

// The lower bound of 1 keeps the wrapping width positive while the view is very narrow: a 30 pixel
// viewport would otherwise give 30 - 48 = -18.
int ActivityRowDelegate::contentWidth() const {
  return std::max(1, view_.viewport()->width() - 2 * pagePadding);
}

// Takes the side padding and the gap above off the row's rectangle. The row must be listed, as
// rows() is indexed unchecked here and in contentHeight; callers test content() or the row range
// first.
QRect ActivityRowDelegate::contentRect(const QRect& rowRect, int row) const {
  const int gap = rows_.rows()[static_cast<std::size_t>(row)].gapBefore;
  return {rowRect.left() + pagePadding, rowRect.top() + gap,
          std::max(1, rowRect.width() - 2 * pagePadding), contentHeight(row)};
}

// The height without the gap above and the last row's bottom padding. It must match what the paint
// functions lay out, so a change to spacing or fonts belongs in both places.
int ActivityRowDelegate::contentHeight(int row) const {
  const PageRowKind kind = rows_.rows()[static_cast<std::size_t>(row)].kind;
  if (isFeedRow(kind)) {
    const int title = QFontMetrics(titleFont_).height();
    return rows_.isSingleLine(row) ? title
                                   : title + textSpacing + QFontMetrics(detailFont_).height();
  }
  switch (kind) {
    case PageRowKind::activeHeading:
      return QFontMetrics(headingFont_).height();
    case PageRowKind::emptyText: {
      const PageRowContent* content = rows_.content(row);
      const QString text = content ? content->text : QString();
      // Wrapped text makes this the one height that depends on the viewport's width.
      return rows::linesHeight(
          static_cast<int>(rows::wrappedLines(text, emptyFont_, contentWidth()).size()),
          emptyFont_);
    }
    case PageRowKind::notificationLine:
      return std::max(QFontMetrics(emptyFont_).height(), QFontMetrics(buttonFont_).height()) +
             footnoteSpacing + QFontMetrics(footnoteFont_).height();
    default:
      return 0;
  }
}

QSize ActivityRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int row = index.row();
  if (row < 0 || row >= rows_.rowCount()) return {};
  int height = rows_.rows()[static_cast<std::size_t>(row)].gapBefore + contentHeight(row);
  // The last row carries the page's bottom padding. With a gap of 8, a title of 16 and a detail of
  // 14, a row is 8 + 16 + 2 + 14 = 40 high, or 64 when it is last.
  if (row == rows_.rowCount() - 1) height += pagePadding;
  return {view_.viewport()->width(), height};
}

void ActivityRowDelegate::paintFeedRow(QPainter& painter, const QRect& area,
                                       const FeedRowDescription& row) const {
  const QFontMetrics title(titleFont_);
  const QFont& trailingFont = row.trailingSemibold ? activeFont_ : dateFont_;
  const QFontMetrics trailing(trailingFont);
  const int trailingWidth = trailing.horizontalAdvance(row.trailing);
  // The trailing text keeps its full width and the title and detail share what is left: in an area
  // of 600 with a trailing text of 80 they get 600 - 80 - 8 = 512. The bound of 0 covers a
  // trailing text wider than the row.
  const int textWidth = std::max(0, area.width() - trailingWidth - columnSpacing);
  // The trailing text sits on the title's baseline.
  rows::drawLine(painter, row.trailing, trailingFont, color(row.trailingRole),
                 area.right() + 1 - trailingWidth, area.top() + title.ascent() - trailing.ascent(),
                 trailingWidth, true);
  rows::drawLine(painter, row.title, titleFont_, color(row.titleRole), area.left(), area.top(),
                 textWidth);
  if (!row.detail.isEmpty()) {
    rows::drawLine(painter, row.detail, detailFont_, Palette::secondaryText(), area.left(),
                   area.top() + title.height() + textSpacing, textWidth);
  }
}

// Takes the full row rectangle, not the content area, because it calls contentRect itself. The
// offsets repeat the layout of paintNotification, so symbol size, gaps and fonts have to change
// together in both.
QRect ActivityRowDelegate::allowRect(const QRect& rowRect, int row) const {
  const PageRowContent* content = rows_.content(row);
  if (!content || content->kind != PageRowKind::notificationLine ||
      !content->notification.showsAllow) {
    return {};
  }
  const QRect area = contentRect(rowRect, row);
  const QFontMetrics text(emptyFont_), button(buttonFont_);
  const int lineHeight = std::max(text.height(), button.height());
  const int symbol = text.ascent();
  // With a row starting at 0, a symbol of 12 and a text of 100, the button starts at 24 + 12 + 8 +
  // 100 + 8 = 152.
  const int left = area.left() + symbol + notificationGap +
                   text.horizontalAdvance(content->notification.text) + notificationGap;
  // The word is drawn centred, so the extra 8 pixels are shared between its two sides.
  const int width = button.horizontalAdvance(QStringLiteral("Allow")) + 8;
  return {left, area.top(), width, lineHeight};
}

void ActivityRowDelegate::paintNotification(QPainter& painter, const QRect& area, int row,
                                            const NotificationLineDescription& line) const {
  const QFontMetrics text(emptyFont_), button(buttonFont_);
  const int lineHeight = std::max(text.height(), button.height());
  const int symbol = text.ascent();
  const double opacity = 0.85;
  // Symbol and text are centred on one line whose height is the taller of the text and button
  // fonts.
  const int centre = area.top() + lineHeight / 2;
  painter.drawPixmap(QRect(area.left(), centre - symbol / 2, symbol, symbol),
                     symbolPixmap(line.symbol, symbol, color(line.symbolRole),
                                  painter.device()->devicePixelRatioF()));
  const int textLeft = area.left() + symbol + notificationGap;
  rows::drawLine(painter, line.text, emptyFont_, withOpacity(Palette::primaryText(), opacity),
                 textLeft, centre - text.height() / 2, area.right() - textLeft);
  if (line.showsAllow) {
    // Undoes contentRect, because allowRect applies padding and gap again: an area starting at 24
    // becomes a row starting at 0. The height is not restored, as allowRect uses only the left,
    // top and width.
    const QRect rowRect(area.left() - pagePadding,
                        area.top() - rows_.rows()[static_cast<std::size_t>(row)].gapBefore,
                        area.width() + 2 * pagePadding, area.height());
    const QRect allow = allowRect(rowRect, row);
    painter.setFont(buttonFont_);
    painter.setPen(Palette::accent());
    painter.drawText(allow, Qt::AlignCenter, QStringLiteral("Allow"));
  }
  rows::drawLine(painter, line.footnote, footnoteFont_, Palette::secondaryText(), area.left(),
                 area.top() + lineHeight + footnoteSpacing, area.width());
}

// Replaces the base class's painting entirely, so no selection, hover or focus mark is drawn. A
// row without content leaves its space blank.
void ActivityRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const int row = index.row();
  const PageRowContent* content = rows_.content(row);
  if (!content) return;
  // The view uses one painter for its rows, so changes to pen, font and hints are undone at the
  // end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect area = contentRect(option.rect, row);
  switch (content->kind) {
    case PageRowKind::activeHeading: {
      const QFontMetrics heading(headingFont_);
      const int side = heading.ascent();
      // Centres the symbol on the heading's line: a height of 20 and a symbol of 15 give an offset
      // of 2.
      const int top = area.top() + (heading.height() - side) / 2;
      painter->drawPixmap(QRect(area.left(), top, side, side),
                          symbolPixmap(activeNowSymbol, side, Palette::accent(),
                                       painter->device()->devicePixelRatioF()));
      rows::drawLine(*painter, content->text, headingFont_, Palette::accent(),
                     area.left() + side + symbolSpacing, area.top(),
                     area.width() - side - symbolSpacing);
      break;
    }
    case PageRowKind::emptyText:
      rows::drawLines(*painter, rows::wrappedLines(content->text, emptyFont_, area.width()),
                      emptyFont_, withOpacity(Palette::primaryText(), 0.85), area.left(),
                      area.top(), area.width());
      break;
    case PageRowKind::notificationLine:
      paintNotification(*painter, area, row, content->notification);
      break;
    default:
      paintFeedRow(*painter, area, content->row);
      break;
  }
  painter->restore();
}

bool ActivityRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  // For rows without "Allow" the rectangle is empty and contains no point, so their clicks end
  // here and stay with the view.
  if (!allowRect(option.rect, index.row()).contains(mouse->position().toPoint())) return false;
  if (allow_) allow_();
  return true;
}

}  // namespace tintwell::views::activity
