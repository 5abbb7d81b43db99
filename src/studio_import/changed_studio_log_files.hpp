#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tintwell {

// A log's path text -> its content modification time, in seconds since 2001-01-01 00:00:00 UTC.
using LogModificationTimes = std::map<std::string, double>;

struct ChangedStudioLogs {
  std::vector<std::filesystem::path> logs;  // to import, in path order
  LogModificationTimes current;             // every log found, not only those to import
  bool operator==(const ChangedStudioLogs&) const = default;
};

// Every regular file named main.log (any letter case) at any depth below `folder`, in ascending
// path order. Hidden entries are skipped and hidden folders not entered; symbolic links are
// neither logs nor followed. A folder that is missing or cannot be read yields nothing.
std::vector<std::filesystem::path> findMainLogFiles(const std::filesystem::path& folder);

// The modification times that can be read; a file that is gone has no entry.
LogModificationTimes logFileModificationTimes(const std::vector<std::filesystem::path>& files);

// The logs that are new or changed since `stored` (all of them with `forceAll`), with the
// current table of every log found.
ChangedStudioLogs changedStudioLogFiles(const std::filesystem::path& folder,
                                        const LogModificationTimes& stored, bool forceAll);

// The selection on its own: a log is kept when either table lacks it or its time moved on by
// more than a millisecond.
std::vector<std::filesystem::path> selectChangedLogs(const std::vector<std::filesystem::path>& logs,
                                                     const LogModificationTimes& current,
                                                     const LogModificationTimes& stored,
                                                     bool forceAll);

void sortURLsByPath(std::vector<std::filesystem::path>& urls);

}  // namespace tintwell
