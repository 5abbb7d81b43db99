#pragma once

// The widgets of the Dashboard tab. Each draws one description and nothing else; the texts and
// colours come from dashboard_descriptions.hpp.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "views/dashboard/dashboard_descriptions.hpp"
#include "views/kit/card_frame.hpp"
#include "views/kit/text_styles.hpp"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tintwell::views {
class CapsuleBar;
class ColorDot;
class FitLabel;
}  // namespace tintwell::views

namespace tintwell::views::dashboard {

// A small caption font with the given letter tracking.
QFont trackedFont(TextStyle style, QFont::Weight weight, qreal tracking);

// STATUS, CONNECTION and LAST CHECK side by side.
class PrinterStatusCard : public CardFrame {
 public:
  explicit PrinterStatusCard(QWidget* parent = nullptr);

  void setDescription(const StatusCardDescription& description);
  const StatusCardDescription& description() const { return description_; }
  // What "Set up printer…" does.
  void setSetupAction(std::function<void()> action) { setupAction_ = std::move(action); }

 private:
  StatusCardDescription description_;
  std::function<void()> setupAction_;
  ColorDot* statusDot_;
  FitLabel* statusWord_;
  ColorDot* connectionDot_;
  FitLabel* connectionWord_;
  FitLabel* message_;
  QPushButton* setupButton_;
  FitLabel* lastCheck_;
};

// One figure of the grid.
class MetricTile : public CardFrame {
 public:
  explicit MetricTile(const MetricItem& item, QWidget* parent = nullptr);
  void setItem(const MetricItem& item);
  const MetricItem& item() const { return item_; }

 private:
  MetricItem item_;
  QLabel* icon_;
  FitLabel* title_;
  FitLabel* hint_;
  FitLabel* value_;
};

// The status card and, under it, the tiles four to a row.
class MetricGrid : public QWidget {
 public:
  static constexpr int columns = 4;

  explicit MetricGrid(QWidget* parent = nullptr);

  PrinterStatusCard& statusCard() { return *statusCard_; }
  // The red line under the status card that says the history is not being saved; none hides
  // it.
  void setHistoryNotSaved(const std::optional<QString>& line);
  const QLabel& historyNotSavedLine() const { return *historyNotSaved_; }
  // Keeps the tiles when the same ones are shown again, so that a new reading only changes
  // texts.
  void setItems(const std::vector<MetricItem>& items);
  const std::vector<MetricTile*>& tiles() const { return tiles_; }
  QGridLayout& tileLayout() { return *tileLayout_; }

 private:
  PrinterStatusCard* statusCard_;
  QLabel* historyNotSaved_;
  QGridLayout* tileLayout_;
  std::vector<MetricTile*> tiles_;
};

// One cartridge's or tank's level: name and percentage, millilitres and stock, the bar.
class LevelBarView : public QWidget {
 public:
  explicit LevelBarView(const LevelBar& bar, QWidget* parent = nullptr);
  void setBar(const LevelBar& bar);
  const LevelBar& bar() const { return bar_; }

 private:
  LevelBar bar_;
  FitLabel* name_;
  QLabel* percent_;
  QLabel* ml_;
  QLabel* onHand_;
  CapsuleBar* level_;
};

class LevelColumnView : public QWidget {
 public:
  explicit LevelColumnView(const LevelColumn& column, QWidget* parent = nullptr);
  void setColumn(const LevelColumn& column);
  const std::vector<LevelBarView*>& bars() const { return bars_; }

 private:
  QLabel* title_;
  std::vector<LevelBarView*> bars_;
};

// "INK LEVELS": one column per ink family and the moisturizing column in its place.
class InkLevelsSection : public QWidget {
 public:
  explicit InkLevelsSection(QWidget* parent = nullptr);
  // Rebuilds the columns only when different cartridges or tanks are shown.
  void setDescription(const InkLevelsDescription& description);
  const InkLevelsDescription& description() const { return description_; }

 private:
  static std::vector<std::string> shapeOf(const InkLevelsDescription& description);

  InkLevelsDescription description_;
  std::vector<std::string> shape_;
  QLabel* emptyNote_;
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  std::vector<LevelColumnView*> columns_;  // in description order, each cell's below after it
};

// The Dashboard tab's page below the window's header: the metric grid with its status card,
// then the ink levels, scrolling vertically on the page background.
class DashboardPage : public QWidget {
 public:
  explicit DashboardPage(QWidget* parent = nullptr);

  void setContent(const StatusCardDescription& status, const std::vector<MetricItem>& items,
                  const InkLevelsDescription& levels);
  void setHistoryNotSaved(const std::optional<QString>& line) { grid_->setHistoryNotSaved(line); }
  // Puts a widget (the window's header) above the status card, inside the scrolling page.
  void setHeader(QWidget* header);
  // What "Set up printer…" does.
  void setSetupPrinterAction(std::function<void()> action);

  MetricGrid& metricGrid() { return *grid_; }
  InkLevelsSection& inkLevels() { return *levels_; }

 private:
  QScrollArea* scroll_;
  QVBoxLayout* page_;
  MetricGrid* grid_;
  InkLevelsSection* levels_;
};

}  // namespace tintwell::views::dashboard
