#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "views/model_view.hpp"

class QLabel;
class QListView;
class QStackedLayout;

namespace tintwell::model {
class TintwellViewModel;
}

namespace tintwell::views::jobs {

class JobListModel;
class JobRowDelegate;

// The Jobs tab: every completed job of the history, newest first, one row each; a click on a
// row unfolds its ink breakdown. Rows are painted by a delegate, so a history of any length
// opens quickly; unfolded rows stay unfolded, by task id, across rebuilds.
class JobsTab : public QWidget, public ModelView {
  Q_OBJECT

 public:
  explicit JobsTab(model::TintwellViewModel& model, QWidget* parent = nullptr,
                   FirstBuild first = FirstBuild::atOnce);
  ~JobsTab() override;

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;

  // For tests and the screenshots.
  QListView* listView() const { return list_; }
  QLabel* emptyLabel() const { return empty_; }
  const jobs::JobListModel& rows() const { return *rows_; }
  // Folds or unfolds the listed job, as a click on its header does; false when not listed.
  bool toggleExpanded(const std::string& taskID);
  bool isExpanded(const std::string& taskID) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Seen {
    std::uint64_t jobs = 0;
    std::uint64_t costs = 0;
    bool hideNozzleChecks = false;
    bool operator==(const Seen&) const = default;
  };

  model::TintwellViewModel& model_;
  jobs::JobListModel* rows_;
  QListView* list_;
  jobs::JobRowDelegate* delegate_;
  QLabel* empty_;
  QStackedLayout* stack_;
  std::optional<Seen> seen_;
};

}  // namespace tintwell::views::jobs
