#pragma once

// The widgets of the Tank Information tab; each draws a description from
// tank_gallery_descriptions.hpp.

#include <QWidget>
#include <functional>
#include <vector>

#include "views/tanks/tank_gallery_descriptions.hpp"

class QGridLayout;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace tintwell::views::tanks {

// A drawn cartridge: a grey body, a band in the ink's colour across the top, a label with a
// short badge.
class CartridgeArtwork : public QWidget {
 public:
  CartridgeArtwork(const QString& name, const QString& badge, QWidget* parent = nullptr);
  QString name() const { return name_; }
  QString badge() const { return badge_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  QString badge_;
};

// One card of the gallery: artwork above its lines; ink and fluid cards offer the refill reset
// in their context menu when it is allowed.
class TankCard : public QWidget {
 public:
  explicit TankCard(const TankCardDescription& description, QWidget* parent = nullptr);

  const TankCardDescription& description() const { return description_; }
  // What the reset does; the card offers it only when its description has a target.
  void setResetAction(std::function<void(const ResetTarget&)> action) {
    resetAction_ = std::move(action);
  }
  // The context menu, or null when it would be empty. Owned by the card.
  QMenu* makeContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TankCardDescription description_;
  std::function<void(const ResetTarget&)> resetAction_;
};

// The groups of cartridges, the maintenance tanks and the closing hint.
class TankGallerySection : public QWidget {
 public:
  explicit TankGallerySection(QWidget* parent = nullptr);

  // Rebuilds the cards only when something in them changed.
  void setDescription(const TankGalleryDescription& description);
  const TankGalleryDescription& description() const { return description_; }
  void setResetAction(std::function<void(const ResetTarget&)> action) {
    resetAction_ = std::move(action);
  }
  const std::vector<TankCard*>& cards() const { return cards_; }

 private:
  TankGalleryDescription description_;
  std::function<void(const ResetTarget&)> resetAction_;
  QVBoxLayout* blocksLayout_;
  QLabel* emptyNote_;
  QLabel* hint_;
  std::vector<QWidget*> blocks_;
  std::vector<TankCard*> cards_;
};

// The Tank Information tab's page: the gallery on the page background, scrolling vertically.
class TankInformationPage : public QWidget {
 public:
  explicit TankInformationPage(QWidget* parent = nullptr);
  TankGallerySection& gallery() { return *gallery_; }

 private:
  TankGallerySection* gallery_;
};

}  // namespace tintwell::views::tanks
