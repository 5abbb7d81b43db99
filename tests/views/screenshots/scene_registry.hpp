#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tintwell::views::screenshots {

// One picture: the file it is written to and the widget it shows, drawn at `size` when given
// and at the widget's own size hint otherwise.
struct Scene {
  QString file;
  std::function<std::unique_ptr<QWidget>()> make;
  std::optional<QSize> size;
};

// Every scene, in the order the files registering them were linked.
std::vector<Scene>& registeredScenes();

// A file of scenes registers them with a static instance:
//   const SceneRegistration dashboardScenes({{"dashboard-uv.png", makeDashboard, QSize(...)}});
struct SceneRegistration {
  explicit SceneRegistration(std::vector<Scene> scenes);
};

}  // namespace tintwell::views::screenshots
