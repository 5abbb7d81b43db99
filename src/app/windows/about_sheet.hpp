#pragma once

#include <QDialog>
#include <vector>

#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"

class QLabel;

namespace tintwell::app {

// The About sheet: what Tintwell is and does not do, and the identity of the printer as the
// model's live snapshot tells it. "Done" closes it.
class AboutSheet final : public QDialog, public views::ModelView {
 public:
  explicit AboutSheet(const model::TintwellViewModel& model, QWidget* parent = nullptr);

  model::ModelPropertySet dependencies() const override { return {model::ModelProperty::snapshot}; }
  void rebuild() override;

  // The value label of each row, in the rows' order (Edition, Name, Serial, Firmware, MAC).
  const std::vector<QLabel*>& valueLabels() const { return values_; }

 private:
  const model::TintwellViewModel& model_;
  std::vector<QLabel*> values_;
};

}  // namespace tintwell::app
