#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/model_change_hub.hpp"
#include "views/model_view.hpp"

namespace tintwell::app {

// Carries the model's change notices to the views. A notice only records what changed; once
// the event loop is back (never inside the notice), one pass rebuilds each visible view whose
// dependencies changed, once however many notices came in that turn. A hidden view that went
// stale rebuilds when it is next shown. Main thread only.
class ModelViewBridge final : public QObject, public model::ModelChangeListener {
 public:
  explicit ModelViewBridge(model::ModelChangeHub& hub, QObject* parent = nullptr);
  ~ModelViewBridge() override;

  // `widget` is the view's widget (usually the same object). The view starts stale, so it
  // draws when it is first shown, or at once when it is already visible. It leaves the
  // bridge by `remove` or when its widget is destroyed.
  void add(views::ModelView& view, QWidget& widget);
  void remove(const views::ModelView& view);

  // Runs at the end of each pass, after the views, with everything that changed since the
  // last pass: for the window's own change handlers.
  void setAfterPass(std::function<void(const model::ModelPropertySet&)> afterPass) {
    afterPass_ = std::move(afterPass);
  }

  // model::ModelChangeListener
  void modelChanged(const model::ModelPropertySet& changed) override;

  // How many passes ran so far.
  std::uint64_t passes() const { return passes_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    views::ModelView* view;
    QPointer<QWidget> widget;
    bool stale;
  };
  void pass();
  void rebuild(views::ModelView* view);
  Entry* find(const QObject* widget);

  model::ModelChangeHub& hub_;
  std::vector<Entry> entries_;
  model::ModelPropertySet pending_;
  bool scheduled_ = false;
  std::uint64_t passes_ = 0;
  std::function<void(const model::ModelPropertySet&)> afterPass_;
};

}  // namespace tintwell::app
