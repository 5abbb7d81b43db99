/*
 * Turns black SVG drawings from the resources into tinted pixmaps and icons. Drawing goes through
 * symbolPixmap, which looks in QPixmapCache first and on a miss renders the file, converts its
 * darkness into coverage of the tint and stores the result. SymbolIconEngine calls it for each
 * size and mode that QIcon asks for, so an icon carries just a name and a colour. A name not found
 * in the sorted list of symbolNames is drawn from the placeholder file.
 */
#include "views/kit/symbol_icons.hpp"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>

namespace tintwell::views {

namespace {

// Not listed in symbolNames, so asking for it by name takes the same fallback in renderer and ends
// at the same file.
const QString placeholderName = QStringLiteral("placeholder");

QString resourcePath(const QString& name) {
  return QStringLiteral(":/tintwell/icons/") + name + QStringLiteral(".svg");
}

// One renderer per file, kept for the life of the process: the views draw the same few icons
// over and over. Used on the main thread only.
QSvgRenderer& renderer(const QString& name) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
  const QString file = hasSymbol(name) ? name : placeholderName;
  // Unknown names all share the placeholder's slot, so they do not add entries. The shared_ptr
  // keeps a renderer at a fixed address while the hash grows, which keeps references returned
  // earlier valid.
  auto& slot = renderers[file];
  if (!slot) slot = std::make_shared<QSvgRenderer>(resourcePath(file));
  return *slot;
}

// The files are drawn in black, with white where a shape is cut out of another (the mark in a
// filled circle). Darkness becomes coverage, so the cut-outs show whatever is behind the icon.
QImage tinted(const QImage& drawn, const QColor& tint) {
  // Needs the format that is not premultiplied: there a half-transparent white pixel still reads
  // as 255 and gives no coverage, while premultiplied it would read as about 128 and leave a
  // tinted fringe around the cut-outs.
  QImage source = drawn.convertToFormat(QImage::Format_ARGB32);
  QImage out(source.size(), QImage::Format_ARGB32);
  out.setDevicePixelRatio(drawn.devicePixelRatio());
  const QRgb color = tint.rgb();
  const int tintAlpha = tint.alpha();
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const int darkness = 255 - qGray(in[x]);
      // Opaque black under a tint of alpha 128 gives 255 * 255 / 255 * 128 / 255 = 128; white has
      // darkness 0 and stays clear whatever its alpha.
      const int alpha = qAlpha(in[x]) * darkness / 255 * tintAlpha / 255;
      line[x] = qRgba(qRed(color), qGreen(color), qBlue(color), alpha);
    }
  }
  return out;
}

QImage drawnImage(const QString& name, QSize devicePixels) {
  QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, which would show through wherever the drawing leaves
  // the square empty.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer(name).render(&painter, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
  return image;
}

QColor faded(QColor color) {
  // Scales the tint's own alpha instead of replacing it, so a tint at 0.5 fades to 0.175.
  color.setAlphaF(color.alphaF() * 0.35F);
  return color;
}

// Draws a symbol afresh at whatever size is requested instead of scaling a stored picture.
// Disabled is the one mode with a different colour, and the on/off state has no effect.
class SymbolIconEngine final : public QIconEngine {
 public:
  SymbolIconEngine(QString name, QColor tint) : name_(std::move(name)), tint_(tint) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    const QPixmap pixmap = symbolPixmap(name_, side, colorFor(mode), ratio);
    // Centres the square in the longer direction: a 30 by 20 rectangle gives side 20, moved 5
    // pixels to the right.
    const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                       side, side);
    painter->drawPixmap(square, pixmap);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    // Qt asks in device pixels here; a square keeps the drawing undistorted.
    const int side = std::min(size.width(), size.height());
    // The side already counts device pixels, so it is drawn at ratio 1.0 and labelled with the
    // scale afterwards: 32 pixels at scale 2 appear as 16 logical ones. Setting the ratio detaches
    // this copy and leaves the cached pixmap as it was.
    QPixmap square = symbolPixmap(name_, side, colorFor(mode), 1.0);
    square.setDevicePixelRatio(scale);
    return square;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }

  QIconEngine* clone() const override { return new SymbolIconEngine(name_, tint_); }
  QString key() const override { return QStringLiteral("tintwell.symbol"); }
  QString iconName() override { return name_; }

 private:
  QColor colorFor(QIcon::Mode mode) const { return mode == QIcon::Disabled ? faded(tint_) : tint_; }

  QString name_;
  QColor tint_;
};

}  // namespace

const std::vector<QString>& symbolNames() {
  // Must stay sorted by QString's own order, because hasSymbol does a binary search; a name out of
  // place can be missed and then shows the placeholder. A new name also needs an SVG file of the
  // same name in the resources.
  static const std::vector<QString> names = {
      QStringLiteral("arrow.clockwise"),
      QStringLiteral("bell"),
      QStringLiteral("bell.slash"),
      QStringLiteral("button.programmable"),
      QStringLiteral("chart.bar.fill"),
      QStringLiteral("chart.bar.xaxis"),
      QStringLiteral("checkmark.circle.fill"),
      QStringLiteral("chevron.down"),
      QStringLiteral("chevron.right"),
      QStringLiteral("clock"),
      QStringLiteral("clock.arrow.circlepath"),
      QStringLiteral("doc.text"),
      QStringLiteral("drop.fill"),
      QStringLiteral("drop.triangle"),
      QStringLiteral("exclamationmark.circle"),
      QStringLiteral("exclamationmark.triangle.fill"),
      QStringLiteral("gauge.with.dots.needle.67percent"),
      QStringLiteral("gearshape"),
      QStringLiteral("humidity"),
      QStringLiteral("info.circle"),
      QStringLiteral("list.bullet.rectangle"),
      QStringLiteral("minus.circle.fill"),
      QStringLiteral("moon.zzz.fill"),
      QStringLiteral("network"),
      QStringLiteral("plus.circle.fill"),
      QStringLiteral("printer.fill"),
      QStringLiteral("shippingbox"),
      QStringLiteral("square.stack"),
      QStringLiteral("thermometer.medium"),
      QStringLiteral("timer"),
      QStringLiteral("trash"),
      QStringLiteral("wifi"),
      QStringLiteral("wrench.and.screwdriver"),
  };
  return names;
}

bool hasSymbol(const QString& name) {
  const auto& names = symbolNames();
  return std::binary_search(names.begin(), names.end(), name);
}

// The cache key joins the name, the logical size, the tint including its alpha and the ratio in
// hundredths, so 1.25 enters as 125. Anything else that comes to affect the drawing has to join
// the key, or an older pixmap would be returned for it.
QPixmap symbolPixmap(const QString& name, int pixels, const QColor& tint, qreal devicePixelRatio) {
  // A size of zero or less gives a null pixmap and leaves the cache alone.
  if (pixels <= 0) return {};
  // Headers and rows draw their icons on every paint; drawing an SVG each time would show.
  const QString key = QStringLiteral("tintwell.symbol/%1/%2/%3/%4")
                          .arg(name)
                          .arg(pixels)
                          .arg(tint.rgba(), 8, 16, QLatin1Char('0'))
                          .arg(qRound(devicePixelRatio * 100));
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  // 16 logical pixels at ratio 1.5 become 24 device pixels; the lower bound of 1 prevents an empty
  // image at very small ratios.
  const int side = std::max(1, qRound(pixels * devicePixelRatio));
  QImage image = tinted(drawnImage(name, QSize(side, side)), tint);
  image.setDevicePixelRatio(devicePixelRatio);
  pixmap = QPixmap::fromImage(image);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& tint) {
  // QIcon takes ownership of the engine and deletes it.
  return QIcon(new SymbolIconEngine(name, tint));
}

}  // namespace tintwell::views
