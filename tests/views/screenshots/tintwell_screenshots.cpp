// Renders the views offscreen into PNG files, for people to look at: every scene that a
// *_scenes.cpp file of this folder registers.
//   tintwell-screenshots <folder> [--scale <device pixel ratio>]

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "scene_registry.hpp"
#include "views/kit/dark_look.hpp"

namespace {

using tintwell::views::screenshots::registeredScenes;
using tintwell::views::screenshots::Scene;

bool render(QWidget& widget, const std::optional<QSize>& size, const QString& path, double scale) {
  if (size)
    widget.resize(*size);
  else
    widget.adjustSize();
  widget.show();
  QApplication::processEvents();
  // Whatever took the focus on showing would draw its focus ring in the picture.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QApplication::processEvents();
  QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    widget.render(&painter);
  }
  widget.hide();
  return image.save(path, "PNG");
}

int usage() {
  std::fputs("usage: tintwell-screenshots <folder> [--scale <device pixel ratio>]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the application exists: the command line is ours, not Qt's.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const QString folder =
      QString::fromLocal8Bit(args[0].data(), static_cast<qsizetype>(args[0].size()));
  double scale = 1.0;
  if (args.size() == 3 && args[1] == "--scale") {
    const auto result = std::from_chars(args[2].data(), args[2].data() + args[2].size(), scale);
    if (result.ec != std::errc() || scale < 0.5 || scale > 4) return usage();
  } else if (args.size() != 1) {
    return usage();
  }

  // Pictures need no display; a platform named in the environment is used as given.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  tintwell::views::applyDarkLook(app);

  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make the folder %s\n", args[0].data());
    return 1;
  }
  int failures = 0;
  for (const Scene& scene : registeredScenes()) {
    const QString path = QDir(folder).filePath(scene.file);
    const auto widget = scene.make();
    if (render(*widget, scene.size, path, scale)) {
      std::printf("%s\n", path.toLocal8Bit().constData());
    } else {
      std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

namespace tintwell::views::screenshots {

std::vector<Scene>& registeredScenes() {
  static std::vector<Scene> scenes;
  return scenes;
}

SceneRegistration::SceneRegistration(std::vector<Scene> scenes) {
  for (Scene& scene : scenes) registeredScenes().push_back(std::move(scene));
}

}  // namespace tintwell::views::screenshots
