/*
 * Finds the log files below a folder and picks those to import by comparing modification times
 * with a stored table. The folder walk gives a sorted list, the times are read for that whole
 * list, and the selection compares them with the stored ones. File system errors are passed over,
 * so one unreadable folder or vanished file does not stop the rest.
 */
#include "studio_import/changed_studio_log_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace tintwell {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr double kReferenceDateOffset = 978307200.0;

// Folds ASCII letters only, so the result does not depend on the locale. The size is compared
// first, which keeps the index inside `kName`; `sizeof` counts the closing zero, hence the minus
// one.
bool isMainLogName(const std::string& name) {
  static constexpr char kName[] = "main.log";
  if (name.size() != sizeof kName - 1) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::filesystem::path> findMainLogFiles(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> logs;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return logs;
  // An explicit stack rather than recursion: the depth of the tree is not ours to choose.
  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    // Moved out before the pop, since the subfolders pushed below may reallocate the stack.
    const fs::path dir = std::move(pending.back());
    pending.pop_back();
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    // A folder that cannot be opened is skipped and the walk goes on with those still pending.
    if (ec) continue;
    // Advancing with an error code reports a failure without throwing; logs already found in this
    // folder are kept.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      const std::string name = path.filename().string();
      if (name.empty() || name.front() == '.') continue;
      std::error_code typeError;
      // Looks at the entry itself and not at a link's target, so a link back to a parent folder
      // cannot make the walk endless.
      const fs::file_status status = it->symlink_status(typeError);
      if (typeError) continue;
      if (fs::is_directory(status)) {
        pending.push_back(path);
      } else if (fs::is_regular_file(status) && isMainLogName(name)) {
        logs.push_back(path);
      }
    }
    if (ec) ec.clear();
  }
  sortURLsByPath(logs);
  return logs;
}

LogModificationTimes logFileModificationTimes(const std::vector<std::filesystem::path>& files) {
  LogModificationTimes times;
  for (const auto& file : files) {
    struct stat info {};
    // A file that cannot be read gets no entry, and `selectChangedLogs` then counts it as changed.
    if (::stat(file.c_str(), &info) != 0) continue;
#ifdef __APPLE__
    const auto& modified = info.st_mtimespec;
#else
    const auto& modified = info.st_mtim;
#endif
    // A file modified at Unix time 978307201 and 500000000 nanoseconds gets 1.5.
    times[file.string()] = (static_cast<double>(modified.tv_sec) - kReferenceDateOffset) +
                           static_cast<double>(modified.tv_nsec) / 1e9;
  }
  return times;
}

std::vector<std::filesystem::path> selectChangedLogs(const std::vector<std::filesystem::path>& logs,
                                                     const LogModificationTimes& current,
                                                     const LogModificationTimes& stored,
                                                     bool forceAll) {
  if (forceAll) return logs;
  std::vector<std::filesystem::path> changed;
  for (const auto& log : logs) {
    const auto now = current.find(log.string());
    const auto before = stored.find(log.string());
    // The millisecond of slack absorbs small differences in the stored number: with 10.0 stored,
    // 10.0005 is unchanged and 10.002 is changed. A time that moved backwards does not count as a
    // change.
    if (now == current.end() || before == stored.end() || before->second + 0.001 < now->second) {
      changed.push_back(log);
    }
  }
  return changed;
}

ChangedStudioLogs changedStudioLogFiles(const std::filesystem::path& folder,
                                        const LogModificationTimes& stored, bool forceAll) {
  const auto logs = findMainLogFiles(folder);
  // Read for every log even with `forceAll`, and before the caller opens any of them, so a log
  // written to during the import has a later time than this table at the next comparison.
  auto current = logFileModificationTimes(logs);
  auto changed = selectChangedLogs(logs, current, stored, forceAll);
  return {std::move(changed), std::move(current)};
}

void sortURLsByPath(std::vector<std::filesystem::path>& urls) {
  // Compares the raw path text: capitals sort before small letters, and "a-b" before "a/b".
  std::stable_sort(urls.begin(), urls.end(),
                   [](const std::filesystem::path& a, const std::filesystem::path& b) {
                     return a.native() < b.native();
                   });
}

}  // namespace tintwell
