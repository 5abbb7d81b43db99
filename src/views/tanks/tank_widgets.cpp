/*
 * Builds the Tank Information gallery out of plain description values. The page puts one gallery
 * section in a scroll area; the section makes a filled panel for each block description and a card
 * for each card description, and a card stacks its artwork above its text lines. Data comes down
 * through the section's setDescription, which replaces the panels whenever the description differs
 * from the last one. Reset requests go the other way, from a card's menu to the card's action,
 * then to the section's action, carrying the target. Qt parents own the widgets, so the pointers
 * kept here are plain references.
 */
#include "views/tanks/tank_widgets.hpp"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "views/kit/card_frame.hpp"
#include "views/kit/dark_look.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/fit_label.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/symbol_label.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/kit/text_styles.hpp"

namespace tintwell::views::tanks {

// --- CartridgeArtwork --------------------------------------------------------------------

CartridgeArtwork::CartridgeArtwork(const QString& name, const QString& badge, QWidget* parent)
    : QWidget(parent), name_(name), badge_(badge) {
  setObjectName(QStringLiteral("artwork"));
  // The painting uses fixed offsets from the top (a 16 pixel band, a badge starting at 22), so the
  // height stays fixed while the width follows the grid column.
  setFixedHeight(92);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CartridgeArtwork::sizeHint() const {
  return {60, 92};
}

void CartridgeArtwork::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side, so that the 1 pixel outline lies wholly inside the widget; on
  // the bare rectangle its outer half would be cut off.
  const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  constexpr qreal radius = 8;
  QPainterPath outline;
  outline.addRoundedRect(body, radius, radius);
  painter.fillPath(outline, QColor::fromRgbF(0.16F, 0.16F, 0.16F));

  // The band: the body's top 16 pixels, so that its top corners follow the body's.
  painter.save();
  painter.setClipRect(QRectF(body.left(), body.top(), body.width(), 16));
  painter.fillPath(outline, inkColor(name_));
  // Ends the clip to the band; without this the outline and the badge below would be cut off at 16
  // pixels.
  painter.restore();
  painter.strokePath(outline, QPen(Palette::makeWhite(0.08), 1.0));

  QFont badgeFont = systemFont(13, QFont::Black);
  const QFontMetricsF metrics(badgeFont);
  // The badge's box is measured from its text: 6 pixels spare at the left and right, 2 above and
  // below. A text 20 wide gets a box 32 wide that starts 16 left of the centre.
  const QSizeF text(metrics.horizontalAdvance(badge_), metrics.height());
  const QRectF label(body.center().x() - (text.width() + 12) / 2, body.top() + 22,
                     text.width() + 12, text.height() + 4);
  QPainterPath labelPath;
  labelPath.addRoundedRect(label, 3, 3);
  painter.fillPath(labelPath, Palette::makeWhite(0.92));
  painter.setFont(badgeFont);
  painter.setPen(QColor::fromRgbF(0.15F, 0.15F, 0.15F));
  painter.drawText(label, Qt::AlignCenter, badge_);
}

// --- TankCard ----------------------------------------------------------------------------

namespace {

QLabel* lineLabel(const DetailLine& line, const QFont& font, const QString& objectName,
                  QWidget* parent) {
  auto* label = new QLabel(line.text, parent);
  label->setObjectName(objectName);
  // Plain text, so that a name holding characters such as "<" is shown as it is and not read as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setFont(font);
  setTextColor(*label, color(line.tint));
  label->setToolTip(line.toolTip);
  label->setAccessibleName(line.accessibleName);
  return label;
}

}  // namespace

// All children are made here, once, and nothing updates them afterwards; a changed description
// needs a new card. The copy kept in description_ serves the context menu later. Optional lines
// that are missing get no label at all, so they leave no gap.
TankCard::TankCard(const TankCardDescription& description, QWidget* parent)
    : QWidget(parent), description_(description) {
  setObjectName(QStringLiteral("card-") + QString::fromStdString(description.id));
  // Maximum keeps the card from growing taller than its content when the grid has height to spare.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(8);
  auto* artwork = new CartridgeArtwork(description.artworkName, description.badge, this);
  artwork->setAccessibleName(description.artworkAccessibleName);
  stack->addWidget(artwork);

  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  const QFont captionBold = views::font(TextStyle::caption, QFont::DemiBold);
  const QFont small = views::font(TextStyle::caption2);
  lines->addWidget(lineLabel(description.name, captionBold, QStringLiteral("nameLine"), this));
  if (description.percent) {
    lines->addWidget(
        lineLabel(*description.percent, captionBold, QStringLiteral("percentLine"), this));
  }
  if (description.reported) {
    lines->addWidget(lineLabel(*description.reported, small, QStringLiteral("reportedLine"), this));
  }
  if (description.calculated) {
    lines->addWidget(
        lineLabel(*description.calculated, small, QStringLiteral("calculatedLine"), this));
  }
  lines->addWidget(lineLabel(description.installed, views::font(TextStyle::caption),
                             QStringLiteral("installedLine"), this));
  if (description.serial) {
    QFont mono = small;
    mono.setStyleHint(QFont::Monospace);
    // Families are tried in order, so the generic monospace name serves where the first font is
    // not installed.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    auto* serial = new FitLabel(description.serial->text, this);
    serial->setObjectName(QStringLiteral("serialLine"));
    serial->setFont(mono);
    serial->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    serial->setColor(color(description.serial->tint));
    serial->setMinimumScale(0.7);
    serial->setMaximumLines(2);
    serial->setToolTip(description.serial->toolTip);
    serial->setAccessibleName(description.serial->accessibleName);
    lines->addWidget(serial);
  }
  stack->addLayout(lines);
}

// Gives null unless the description has a target and an action has been set. Each call makes a new
// menu, which lives until the card does unless the caller deletes it sooner.
QMenu* TankCard::makeContextMenu() {
  if (!description_.reset || !resetAction_) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("tankCardMenu"));
  QAction* reset = menu->addAction(QStringLiteral("Reset remaining ml to full"));
  reset->setObjectName(QStringLiteral("resetRemainingAction"));
  // The target and the action are copied into the handler, so that it reads nothing from the card:
  // running the action can change the model and have this card replaced.
  const ResetTarget target = *description_.reset;
  auto action = resetAction_;
  QObject::connect(reset, &QAction::triggered, menu, [action, target] { action(target); });
  return menu;
}

void TankCard::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu();
  if (!menu) {
    // Accepted even without a menu, so that the click does not travel on to the parent widget.
    event->accept();
    return;
  }
  // popup() returns at once, so the menu has to delete itself when it closes; otherwise one more
  // would gather under the card at each right click.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  event->accept();
}

// --- TankGallerySection ------------------------------------------------------------------

namespace {

// The inset rounded block behind one group.

}  // namespace

TankGallerySection::TankGallerySection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tankGallery"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  emptyNote_ = plainLabel(QStringLiteral("Cartridge details appear after the printer answers."),
                          views::font(TextStyle::subheadline), Palette::secondaryText(), this);
  emptyNote_->setObjectName(QStringLiteral("galleryEmpty"));
  stack->addWidget(emptyNote_);
  // The panels get a layout of their own between the note and the hint, so that rebuilding them
  // never disturbs the order of the three.
  blocksLayout_ = new QVBoxLayout;
  blocksLayout_->setSpacing(14);
  stack->addLayout(blocksLayout_);
  hint_ = plainLabel(galleryHintText(), views::font(TextStyle::caption), Palette::secondaryText(),
                     this);
  hint_->setObjectName(QStringLiteral("galleryHint"));
  hint_->setWordWrap(true);
  hint_->setContentsMargins(0, 4, 0, 0);
  stack->addWidget(hint_);
  description_.empty = false;  // differs from the first description, so that all is built
  setDescription(TankGalleryDescription{});
}

// An equal description leaves the widgets alone. Any difference replaces every panel and card, so
// pointers taken from cards() must not be kept across a call.
void TankGallerySection::setDescription(const TankGalleryDescription& description) {
  if (description == description_) return;
  description_ = description;
  for (QWidget* block : blocks_) {
    blocksLayout_->removeWidget(block);
    block->hide();
    // The old panel remains a child until the event loop deletes it. Without its name, a lookup by
    // object name finds the new panel and not this one.
    block->setObjectName(QString());
    // Later, since a card's own menu may be what changed the model.
    block->deleteLater();
  }
  blocks_.clear();
  cards_.clear();
  emptyNote_->setVisible(description.empty);
  hint_->setVisible(!description.empty);
  for (const auto& blockDescription : description.blocks) {
    auto* block = new FilledPanel(Palette::insetCardFill(), 16, this);
    block->setObjectName(QStringLiteral("block-") + QString::fromStdString(blockDescription.id));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* title = new SymbolLabel(blockDescription.icon, blockDescription.title, block);
    title->setObjectName(QStringLiteral("blockTitle"));
    title->setTextFont(views::font(TextStyle::subheadline, QFont::DemiBold));
    title->setColor(Palette::accent());
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("cardGrid"));
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    int next = 0;
    for (const auto& cardDescription : blockDescription.cards) {
      auto* card = new TankCard(cardDescription, block);
      // Goes through the section at the time of the click, so the section's action may be set
      // before or after the cards are built.
      card->setResetAction([this](const ResetTarget& target) {
        if (resetAction_) resetAction_(target);
      });
      // All cards of a block share row 0, and next is the first free column. Spans of 1, 1 and 2
      // start at columns 0, 1 and 2 and leave next at 4.
      grid->addWidget(card, 0, next, 1, cardDescription.columnSpan, Qt::AlignTop);
      next += cardDescription.columnSpan;
      cards_.push_back(card);
    }
    // Equal stretch for each column used, so that a card's width follows its span.
    for (int c = 0; c < next; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    blocksLayout_->addWidget(block);
    blocks_.push_back(block);
  }
}

// --- TankInformationPage -----------------------------------------------------------------

TankInformationPage::TankInformationPage(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("tankInformationScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the viewport's width, which it needs because the horizontal scroll bar is
  // off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fillWithPageBackground(*scroll->viewport());
  outer->addWidget(scroll);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("tankInformationPage"));
  fillWithPageBackground(*content);
  auto* page = new QVBoxLayout(content);
  page->setContentsMargins(24, 24, 24, 24);
  gallery_ = new TankGallerySection(content);
  page->addWidget(gallery_);
  // Takes the spare height, so that a short gallery stays at the top.
  page->addStretch(1);
  // The scroll area takes ownership here, which is why content was made without a parent. Its
  // layout has to be in place before this call for the content to show.
  scroll->setWidget(content);
}

}  // namespace tintwell::views::tanks
