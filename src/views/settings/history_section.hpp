#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "model/tintwell_view_model.hpp"
#include "views/settings/settings_groups_actions.hpp"

class QLabel;
class QPushButton;

namespace tintwell::views::settings {

class NozzleCheckBlock;

// The "History" group: the line saying the history is not being saved (while it is not), the
// nozzle-check option, the Studio log sync and archive import, and "Clear all". The sync and the
// import run in the model, so the window keeps answering while they do; their progress and outcome
// are read back from it.
class HistorySection : public QWidget {
 public:
  // `requestClearAll` opens the confirmation; the clear itself belongs to the page.
  HistorySection(model::TintwellViewModel& model, const SettingsGroupActions& actions,
                 std::function<void()> requestClearAll, QWidget* parent = nullptr);
  void rebuild();

  // Empties both import lines and the last sync's status, then syncs the Studio log folder.
  void syncStudioLogs();
  // Opens the archive panel; the picked files are imported together.
  void pickLogArchive();
  void handleLogArchivePick(FilePick pick);
  // Why the last "Clear all" failed, shown in red under its button; none hides the line.
  void showClearError(std::optional<std::string> error);

 private:
  model::TintwellViewModel& model_;
  const SettingsGroupActions& actions_;
  std::function<void()> requestClearAll_;
  // A failure of the panel itself; the import's own failures are the model's.
  std::optional<std::string> pickError_;
  std::optional<std::string> clearError_;

  QLabel* notSavedLine_ = nullptr;
  NozzleCheckBlock* nozzle_ = nullptr;
  QPushButton* sync_ = nullptr;
  QPushButton* import_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* clearAll_ = nullptr;
  QLabel* clearErrorLine_ = nullptr;
};

// The Studio help text as rich text, naming `folder` (the one the sync reads); its file names
// and the folder set as code.
QString studioLogsHelpHtml(const std::filesystem::path& folder);

}  // namespace tintwell::views::settings
