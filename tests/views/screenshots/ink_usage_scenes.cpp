// The Ink Usage tab with a rich history and with none, at the main window's default and minimum
// sizes, and with the daily chart's read-out at its left and right edges.

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ink_usage_fixtures.hpp"
#include "model/model_harness.hpp"
#include "scene_registry.hpp"
#include "views/usage/daily_ink_chart.hpp"
#include "views/usage/ink_usage_tab.hpp"

namespace tintwell::views::screenshots {

namespace {

using namespace usage_fixtures;

enum class History { rich, richWithEstimates, empty, threeYears };
// `second`: first over the leftmost day with ink, then over the rightmost.
enum class Hover { none, left, right, second };

// Holds the model the tab draws from for as long as the picture needs it.
class UsageScene final : public QWidget {
 public:
  UsageScene(History history, InkUsageRange range) {
    harness_.clock.time = localTime(2026, 6, 15, 15);
    const bool rich = history != History::empty;
    if (history == History::richWithEstimates) harness_.store->saveIncludeInkUsageEstimates(true);
    if (rich) {
      harness_.store->saveCartridgeCosts(processInkPrices());
      harness_.store->saveMaintenanceCounterSamples(richSamples(harness_.clock.time, 100));
    }
    auto& model = harness_.makeModel();
    if (rich) model.mergeCompletedJobs(richHistory(harness_.clock.time, 220, 100));
    if (history == History::threeYears) {
      // A few stray days in the two years before the last hundred.
      std::vector<CompletedJobRecord> old;
      int n = 0;
      for (const LocalDate day :
           {LocalDate{2023, 11, 14}, LocalDate{2023, 11, 15}, LocalDate{2024, 4, 2},
            LocalDate{2024, 9, 20}, LocalDate{2025, 1, 7}, LocalDate{2025, 1, 8}}) {
        old.push_back(makeJob({"old-" + std::to_string(++n),
                               localTime(day.year, day.month, day.day),
                               {{0, 3000.0 * n}, {3, 1500}},
                               {{0, 400}}}));
      }
      model.mergeCompletedJobs(old);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tab_ = new usage::InkUsageTab(model, harness_.clock);
    tab_->setRange(range);
    layout->addWidget(tab_);
  }
  ~UsageScene() override { delete tab_; }

  // Lays the tab out at `size`, scrolls to its end and puts the pointer over the first or the
  // last day with ink.
  void hover(Hover where, QSize size) {
    if (where == Hover::none) return;
    resize(size);
    show();
    QApplication::processEvents();
    // Down to the chart and the summary line under it.
    auto* scroll = tab_->findChild<QScrollArea*>(QStringLiteral("usageScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    if (where == Hover::second) moveOver(Hover::left);
    moveOver(where == Hover::second ? Hover::right : where);
    hide();
  }

 private:
  void moveOver(Hover where) {
    auto* chart = tab_->chart();
    const auto& daily = tab_->report().daily;
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < daily.size(); ++i) {
      if (daily[i].milliliters > 0 && (where == Hover::right || !index)) index = i;
    }
    if (!index) return;
    const QPoint at = chart->barPosition(*index, 0.01);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), chart->viewport()->mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart->viewport(), &move);
    QApplication::processEvents();
  }

  model::test_support::ModelHarness harness_;
  usage::InkUsageTab* tab_;
};

constexpr QSize defaultSize(1280, 900);
constexpr QSize minimumSize(1100, 760);

Scene scene(const char* file, History history, InkUsageRange range, QSize size,
            Hover hover = Hover::none) {
  return Scene{QString::fromUtf8(file),
               [=] {
                 auto widget = std::make_unique<UsageScene>(history, range);
                 widget->hover(hover, size);
                 return std::unique_ptr<QWidget>(std::move(widget));
               },
               size};
}

const SceneRegistration inkUsageScenes({
    scene("ink-usage-30d-1280x900.png", History::rich, InkUsageRange::days30, defaultSize),
    scene("ink-usage-30d-1100x760.png", History::rich, InkUsageRange::days30, minimumSize),
    scene("ink-usage-90d-1280x900.png", History::rich, InkUsageRange::days90, defaultSize),
    scene("ink-usage-all-1280x900.png", History::rich, InkUsageRange::all, defaultSize),
    scene("ink-usage-7d-hover-left-1280x900.png", History::rich, InkUsageRange::days7, defaultSize,
          Hover::left),
    scene("ink-usage-30d-hover-right-1280x900.png", History::rich, InkUsageRange::days30,
          defaultSize, Hover::right),
    scene("ink-usage-30d-hover-left-1100x760.png", History::rich, InkUsageRange::days30,
          minimumSize, Hover::left),
    scene("ink-usage-90d-hover-right-1100x760.png", History::rich, InkUsageRange::days90,
          minimumSize, Hover::right),
    scene("ink-usage-30d-estimates-1100x760.png", History::richWithEstimates, InkUsageRange::days30,
          minimumSize),
    scene("ink-usage-30d-hover-second-1280x900.png", History::rich, InkUsageRange::days30,
          defaultSize, Hover::second),
    scene("ink-usage-all-three-years-1280x900.png", History::threeYears, InkUsageRange::all,
          defaultSize, Hover::right),
    scene("ink-usage-empty-1280x900.png", History::empty, InkUsageRange::days30, defaultSize),
    scene("ink-usage-empty-1100x760.png", History::empty, InkUsageRange::days30, minimumSize),
});

}  // namespace

}  // namespace tintwell::views::screenshots
