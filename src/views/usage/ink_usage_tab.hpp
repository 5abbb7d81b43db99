#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "accounting/ink_usage_report.hpp"
#include "accounting/ink_use_by_cause.hpp"
#include "base/instant.hpp"
#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"
#include "views/usage/ink_usage_descriptions.hpp"

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tintwell::views {
class CardFrame;
class SegmentedControl;
}  // namespace tintwell::views

namespace tintwell::views::usage {

class DailyInkChart;
class UsageTileWidget;

// The "Ink Usage" tab: how much ink the printer used over a range of days, where it went and
// what it cost, from the job history and the cleaning counter samples.
class InkUsageTab : public QWidget, public ModelView {
 public:
  // How the estimates switch reads and stores its value; the model's setting by default.
  struct EstimatesBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;
  };

  InkUsageTab(model::TintwellViewModel& model, const model::Clock& clock, QWidget* parent = nullptr,
              FirstBuild first = FirstBuild::atOnce);
  InkUsageTab(model::TintwellViewModel& model, const model::Clock& clock,
              EstimatesBinding estimates, QWidget* parent = nullptr,
              FirstBuild first = FirstBuild::atOnce);

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;

  InkUsageRange range() const { return range_; }
  void setRange(InkUsageRange range);
  std::optional<Instant> hoveredDay() const { return hoveredDay_; }

  // What is drawn now.
  const InkUsageReport& report() const { return report_; }
  const usage::InkUsageDescription& description() const { return description_; }
  usage::DailyInkChart* chart() const { return chart_; }

 private:
  void build();
  // Recomputes the report and the bars for the current inputs and draws them.
  void recompute();
  void draw();
  void fillRows(QVBoxLayout* layout, const std::vector<usage::UsageBarRow>& rows);
  void hoverAt(Instant day);
  void hoverLeft();
  void showReadout();

  model::TintwellViewModel& model_;
  const model::Clock& clock_;
  EstimatesBinding estimates_;

  InkUsageRange range_ = InkUsageRange::days30;
  std::optional<Instant> hoveredDay_;
  InkUsageReport report_;
  std::vector<InkCauseBar> causeBars_;
  // What the report and the bars were worked out from: kept until one of these changes,
  // the day included, so that "Today" moves on at midnight.
  struct ReportInputs {
    model::PropertyMarks history;
    bool includeEstimates = false;
    InkUsageRange range = InkUsageRange::days30;
    ReportingWindow window;
    bool operator==(const ReportInputs&) const = default;
  };
  std::optional<ReportInputs> reportInputs_;
  usage::InkUsageDescription description_;

  SegmentedControl* rangePicker_ = nullptr;
  QCheckBox* estimatesToggle_ = nullptr;
  QLabel* emptyState_ = nullptr;
  QWidget* body_ = nullptr;
  std::vector<usage::UsageTileWidget*> tiles_;
  QLabel* causesEmpty_ = nullptr;
  CardFrame* causesCard_ = nullptr;
  QVBoxLayout* causesRows_ = nullptr;
  QWidget* causesNote_ = nullptr;
  QLabel* attributed_ = nullptr;
  QLabel* cartridgesEmpty_ = nullptr;
  CardFrame* cartridgesCard_ = nullptr;
  QVBoxLayout* cartridgesRows_ = nullptr;
  QLabel* dailyEmpty_ = nullptr;
  CardFrame* dailyCard_ = nullptr;
  usage::DailyInkChart* chart_ = nullptr;
  QLabel* summary_ = nullptr;
};

}  // namespace tintwell::views::usage
