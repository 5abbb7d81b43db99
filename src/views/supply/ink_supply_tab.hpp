#pragma once

#include <QWidget>
#include <map>

#include "history/ink_keys.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/model_view.hpp"

class QLabel;
class QToolButton;

namespace tintwell::views::supply {

// The "Ink Supply" tab: the sealed cartridges and tanks on hand, one count per stock kind with
// a minus and a plus, and the low-supply alert level. Every change goes through the model,
// which stores it; the tab keeps no state of its own.
class InkSupplyTab : public QWidget, public ModelView {
 public:
  explicit InkSupplyTab(model::TintwellViewModel& model, QWidget* parent = nullptr);

  model::ModelPropertySet dependencies() const override;
  void rebuild() override;

 private:
  struct RowWidgets {
    QLabel* count = nullptr;
  };

  QWidget* buildAlertLevelBlock();
  QWidget* buildRow(CartridgeInventoryKey key);

  model::TintwellViewModel& model_;
  QToolButton* levelDecrease_ = nullptr;
  QToolButton* levelIncrease_ = nullptr;
  QLabel* level_ = nullptr;
  std::map<CartridgeInventoryKey, RowWidgets> rows_;
};

}  // namespace tintwell::views::supply
