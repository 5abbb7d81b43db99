/*
 * Shows the way to a connected printer as a fixed form: an address block, a stack of panels of
 * which one fits the current link phase, and a footer. The constructor builds all panels at once,
 * and refreshControls later picks one and updates its text. Model changes arrive through rebuild,
 * typing through the address field's signal, and the passing of time through a timer that calls
 * tick. lastPhase_ lets rebuild tell a change of phase from other snapshot changes, and a change
 * to reachable ends the sheet for good.
 */
#include "app/windows/printer_setup_sheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/windows/window_parts.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/symbol_label.hpp"

namespace tintwell::app {

using views::Palette;
using views::TextStyle;

namespace {

constexpr int sheetWidth = 480;
constexpr int sheetHeight = 420;
constexpr int progressSteps = 1000;

// Makes an icon and text label in the panel's own colour. Later changes of phase do not recolour
// it, so each stacked page has its own label.
views::SymbolLabel* panelLabel(const SetupPanel& panel, TextStyle style, bool wraps) {
  auto* label = new views::SymbolLabel(panel.symbol, panel.text);
  label->setTextFont(views::font(style));
  label->setColor(views::color(panel.color));
  label->textLabel()->setWordWrap(wraps);
  return label;
}

// The page of a stacked panel: its content at the top, whatever height the stack has.
QWidget* topAligned(QLayout* content) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(content);
  // The stretch takes the spare height when the stack is taller than this page.
  column->addStretch(1);
  return page;
}

// The pairing prompt's background: the raised fill in a rounded rectangle.
class RaisedPanel final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only the rounded shape is filled, so the corners show the sheet's background.
    path.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(path, Palette::raisedFill());
  }
};

// The enumerator's value is the page's index in panels_. The constructor must therefore add the
// pages in the enumerators' order: hint, connecting, pairing, connected, not responding. A new
// kind needs a page at the matching place.
int panelIndex(SetupPanel::Kind kind) {
  return static_cast<int>(kind);
}

}  // namespace

// lastPhase_ starts from the phase at opening, so only later changes count. A sheet opened while
// the printer is already reachable therefore stays open and shows the connected panel instead of
// closing itself. The model and the clock are held by reference and must outlive the sheet.
PrinterSetupSheet::PrinterSetupSheet(model::TintwellViewModel& model, const model::Clock& clock,
                                     std::function<void()> onFinished, QWidget* parent,
                                     ConnectAction connect, std::function<void()> openSettings)
    : QDialog(parent),
      model_(model),
      clock_(clock),
      onFinished_(std::move(onFinished)),
      connect_(std::move(connect)),
      openSettings_(std::move(openSettings)),
      lastPhase_(model.snapshot().link) {
  // Without a connect action from the owner, the buttons call the model directly. connect_ is thus
  // always callable, and connectTyped need not check it.
  if (!connect_) {
    connect_ = [&model](const std::string& address) { model.connectTo(address); };
  }
  setObjectName(QStringLiteral("printerSetupSheet"));
  setWindowTitle(QStringLiteral("Set up printer"));
  setWindowModality(Qt::WindowModal);
  // The size is fixed, so content that does not fit has to scroll in the middle part, between the
  // header and the footer.
  setFixedSize(sheetWidth, sheetHeight);
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, Palette::pageBackground());
  setPalette(background);

  auto* sheet = new QVBoxLayout(this);
  sheet->setContentsMargins(0, 0, 0, 0);
  sheet->setSpacing(0);

  // Header
  auto* header = new QVBoxLayout;
  header->setContentsMargins(24, 24, 24, 24);
  header->setSpacing(6);
  auto* title =
      styledLabel(QStringLiteral("Set up printer"), TextStyle::title2, Palette::primaryText());
  title->setFont(views::font(TextStyle::title2, QFont::Bold));
  header->addWidget(title);
  header->addWidget(styledLabel(
      QStringLiteral("Connect Tintwell to your xTool O1 Omni on the local network. Pairing "
                     "stores a token on this computer so you are not asked again."),
      TextStyle::subheadline, Palette::secondaryText(), true));
  sheet->addLayout(header);
  sheet->addWidget(divider());

  // The scrolling middle: the address block and the phase panel.
  auto* content = new QWidget;
  auto* middle = new QVBoxLayout(content);
  middle->setContentsMargins(24, 24, 24, 24);
  middle->setSpacing(20);

  auto* addressBlock = new QVBoxLayout;
  addressBlock->setSpacing(10);
  addressBlock->addWidget(
      styledLabel(QStringLiteral("Printer address"), TextStyle::headline, Palette::primaryText()));
  addressBlock->addWidget(styledLabel(
      QStringLiteral("Enter the printer’s IP address. Port 28900 is used unless you add one, for "
                     "example 192.168.1.20:28900."),
      TextStyle::subheadline, Palette::secondaryText(), true));
  address_ = new QLineEdit;
  address_->setObjectName(QStringLiteral("setupAddressField"));
  address_->setPlaceholderText(QStringLiteral("192.168.1.20"));
  address_->setFont(views::font(TextStyle::body));
  addressBlock->addWidget(address_);
  auto* buttons = new QHBoxLayout;
  connectButton_ = sheetButton(QStringLiteral("Connect"), true);
  connectButton_->setObjectName(QStringLiteral("setupConnectButton"));
  retryButton_ = sheetButton(QStringLiteral("Retry"));
  retryButton_->setObjectName(QStringLiteral("setupRetryButton"));
  buttons->addWidget(connectButton_);
  buttons->addWidget(retryButton_);
  buttons->addStretch(1);
  addressBlock->addLayout(buttons);
  middle->addLayout(addressBlock);

  // The order of the blocks below fixes the page indices that panelIndex relies on.
  panels_ = new QStackedWidget;
  panels_->setObjectName(QStringLiteral("setupPhasePanels"));

  hint_ = panelLabel(setupPanelFor(LinkPhase::needsAddress, {}), TextStyle::subheadline, false);
  hint_->setObjectName(QStringLiteral("setupHintPanel"));
  {
    auto* page = new QVBoxLayout;
    page->addWidget(hint_);
    panels_->addWidget(topAligned(page));
  }
  {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    // Left empty here; refreshControls sets the text each time this panel is chosen.
    connectingText_ = styledLabel({}, TextStyle::subheadline, Palette::primaryText(), true);
    connectingText_->setObjectName(QStringLiteral("setupConnectingText"));
    row->addWidget(connectingText_, 1);
    panels_->addWidget(topAligned(row));
  }
  {
    auto* card = new RaisedPanel;
    pairingCard_ = card;
    card->setObjectName(QStringLiteral("setupPairingPanel"));
    // Asked with an empty status, because only the prompt's fixed text is taken here. The status
    // line below it is filled from the live snapshot in refreshControls.
    const SetupPanel pairing = setupPanelFor(LinkPhase::pairing, {});
    auto* prompt = new QVBoxLayout(card);
    prompt->setContentsMargins(16, 16, 16, 16);
    prompt->setSpacing(14);
    auto* press = panelLabel(pairing, TextStyle::title3, false);
    press->setTextFont(views::font(TextStyle::title3, QFont::DemiBold));
    prompt->addWidget(press);
    pairingStatus_ = styledLabel({}, TextStyle::subheadline, Palette::primaryText(), true);
    pairingStatus_->setObjectName(QStringLiteral("setupPairingStatus"));
    prompt->addWidget(pairingStatus_);
    pairingProgress_ = new QProgressBar;
    pairingProgress_->setObjectName(QStringLiteral("setupPairingProgress"));
    pairingProgress_->setRange(0, progressSteps);
    pairingProgress_->setTextVisible(false);
    pairingProgress_->setFixedHeight(6);
    QPalette tint = pairingProgress_->palette();
    tint.setColor(QPalette::Highlight, Palette::accent());
    pairingProgress_->setPalette(tint);
    prompt->addWidget(pairingProgress_);
    countdownText_ = styledLabel({}, TextStyle::caption, Palette::secondaryText());
    countdownText_->setObjectName(QStringLiteral("setupCountdownText"));
    prompt->addWidget(countdownText_);
    auto* page = new QVBoxLayout;
    page->addWidget(card);
    panels_->addWidget(topAligned(page));
  }
  {
    auto* connected =
        panelLabel(setupPanelFor(LinkPhase::reachable, {}), TextStyle::subheadline, false);
    connected->setObjectName(QStringLiteral("setupConnectedPanel"));
    auto* page = new QVBoxLayout;
    page->addWidget(connected);
    panels_->addWidget(topAligned(page));
  }
  {
    // The detail line under the message is set once, from this panel, and stays; refreshControls
    // replaces only the message above it.
    const SetupPanel failing = setupPanelFor(LinkPhase::notResponding, {});
    auto* page = new QVBoxLayout;
    page->setSpacing(10);
    notResponding_ = panelLabel(failing, TextStyle::subheadline, true);
    notResponding_->setObjectName(QStringLiteral("setupNotRespondingText"));
    page->addWidget(notResponding_);
    page->addWidget(
        styledLabel(failing.detail, TextStyle::caption, Palette::secondaryText(), true));
    panels_->addWidget(topAligned(page));
  }
  middle->addWidget(panels_);
  middle->addStretch(1);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("setupScrollArea"));
  // Lets the scroll area fit the content to its width, so that long texts wrap instead of running
  // off to the side.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(content);
  sheet->addWidget(scroll_, 1);
  sheet->addWidget(divider());

  // Footer
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(20, 20, 20, 20);
  footer->setSpacing(0);
  footer->addWidget(
      styledLabel(
          QStringLiteral("Ink costs and the initial setup date can be set later in Settings."),
          TextStyle::caption, Palette::secondaryText(), true),
      1);
  footer->addSpacing(12);
  // Settings is a window of its own that this sheet does not block.
  settingsButton_ = sheetButton(QStringLiteral("Settings…"));
  settingsButton_->setObjectName(QStringLiteral("setupSettingsButton"));
  // Hidden until refreshControls finds a panel that offers Settings and an action to open it.
  settingsButton_->hide();
  footer->addWidget(settingsButton_);
  footer->addSpacing(8);
  auto* close = sheetButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("setupCloseButton"));
  footer->addWidget(close);
  sheet->addLayout(footer);

  // Escape is the dialog's own reject; Return presses nothing, since no button is a default.
  QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
  QObject::connect(connectButton_, &QPushButton::clicked, this, [this] { connectTyped(); });
  QObject::connect(retryButton_, &QPushButton::clicked, this, [this] { connectTyped(); });
  QObject::connect(settingsButton_, &QPushButton::clicked, this, [this] {
    if (openSettings_) openSettings_();
  });
  // Connected only now that all the widgets exist: setting a stored address below fires this
  // signal at once, and refreshControls touches the buttons, the stack and the countdown.
  QObject::connect(address_, &QLineEdit::textChanged, this, [this] { refreshControls(); });

  // What the sheet shows when it appears: the stored address, and a countdown started now if
  // the printer already waits for its button.
  address_->setText(QString::fromStdString(model_.host()));
  // rebuild updates the countdown only on a change of phase, so a pairing already under way at
  // opening must be passed in here.
  countdown_.update(lastPhase_, clock_.now());

  // The time left changes without any notice from the model, so the sheet redraws it twice a
  // second by itself.
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  timer_->start();

  // Still needed after setText above: with an empty stored address the text does not change and no
  // signal comes, and with one the signal came before the countdown was updated.
  refreshControls();
}

// Serves both Connect and Retry, so Retry also uses what the field holds now, not the address of
// the last attempt. The text is passed on exactly as typed.
void PrinterSetupSheet::connectTyped() {
  connect_(address_->text().toStdString());
}

void PrinterSetupSheet::rebuild() {
  // After success the sheet lives on until its owner deletes it, and a model notice in that time
  // must not finish it a second time.
  if (finished_) return;
  const LinkPhase phase = model_.snapshot().link;
  // Worked out before lastPhase_ is overwritten below. Going from connecting to pairing gives true
  // once; a further notice while still pairing gives false.
  const bool entersPairing = phase == LinkPhase::pairing && lastPhase_ != LinkPhase::pairing;
  if (phase != lastPhase_) {
    lastPhase_ = phase;
    countdown_.update(phase, clock_.now());
    if (phase == LinkPhase::reachable) {
      finished_ = true;
      timer_->stop();
      // The owner hears of the success before accept() emits finished, so its state is already up
      // to date when the finished handler runs. The return then skips refreshing a sheet that is
      // closing.
      if (onFinished_) onFinished_();
      accept();
      return;
    }
  }
  refreshControls();
  // Comes after refreshControls, which makes the pairing page the current one. It happens only on
  // entering the phase, so that later notices do not pull back a user who has scrolled away.
  if (entersPairing) revealPairingCard();
}

void PrinterSetupSheet::revealPairingCard() {
  // The card sits below the address block, under the fold of the sheet: its countdown must
  // be in sight as soon as it runs.
  scroll_->widget()->layout()->activate();
  // The scroll area would resize its content only later, when layout events are handled, and
  // scrolling before that would use the old height. The content is therefore sized now to the
  // larger of the visible height and its own minimum: with 200 visible and 380 needed it becomes
  // 380, with 150 needed it stays 200.
  scroll_->widget()->resize(scroll_->viewport()->width(),
                            std::max(scroll_->viewport()->height(),
                                     scroll_->widget()->layout()->totalMinimumSize().height()));
  scroll_->ensureWidgetVisible(pairingCard_, 0, 0);
}

void PrinterSetupSheet::tick() {
  // The clock is read once, so that the text and the bar show the same moment.
  const Instant now = clock_.now();
  countdownText_->setText(countdown_.text(now));
  // Adding 0.5 before the cast rounds to the nearest step instead of down: 0.2506 gives 250.6,
  // then 251.1, and so 251.
  pairingProgress_->setValue(static_cast<int>(countdown_.progress(now) * progressSteps + 0.5));
}

// Brings every control in line with the typed address and the snapshot. It runs for each typed
// character as well as for each rebuild, so it only sets state and never starts a connection.
void PrinterSetupSheet::refreshControls() {
  const PrinterSnapshot& snapshot = model_.snapshot();
  const std::string typed = address_->text().toStdString();
  const LinkPhase phase = snapshot.link;
  connectButton_->setEnabled(connectEnabled(typed, model_.host(), phase));
  retryButton_->setVisible(showsRetry(typed, phase));
  address_->setEnabled(addressEditable(phase));

  const SetupPanel panel = setupPanelFor(phase, snapshot.statusMessage);
  // Both conditions are needed: the panel must offer Settings, and the owner must have passed an
  // action, or the button would do nothing.
  settingsButton_->setVisible(panel.offersSettings && openSettings_);
  // The stack is as tall as the page on show, not as its tallest page; a refused connection
  // goes back and forth between connecting and not responding, and those two pages share the
  // taller one's height, so that nothing under them jumps.
  const int index = panelIndex(panel.kind);
  const auto retrying = [](int page) {
    return page == panelIndex(SetupPanel::Kind::connecting) ||
           page == panelIndex(SetupPanel::Kind::notResponding);
  };
  for (int i = 0; i < panels_->count(); ++i) {
    // A stack leaves pages with an Ignored policy out of its size. In the pairing phase only the
    // pairing page counts; while connecting, the connecting and not responding pages both count
    // and the other three are ignored.
    const bool counts = i == index || (retrying(index) && retrying(i));
    const auto policy = counts ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    panels_->widget(i)->setSizePolicy(policy, policy);
  }
  // Switched after the policies are set, so that the new page is already counted in the stack's
  // height when it appears.
  panels_->setCurrentIndex(index);
  switch (panel.kind) {
    case SetupPanel::Kind::connecting:
      connectingText_->setText(panel.text);
      break;
    case SetupPanel::Kind::pairing:
      pairingStatus_->setText(panel.detail);
      break;
    case SetupPanel::Kind::notResponding:
      notResponding_->setTitle(panel.text);
      break;
    // These two panels keep the text they were built with.
    case SetupPanel::Kind::hint:
    case SetupPanel::Kind::connected:
      break;
  }
  // Brings the countdown and its bar up to date at once, instead of leaving old values on screen
  // for up to half a second until the next timer tick.
  tick();
}

}  // namespace tintwell::app
