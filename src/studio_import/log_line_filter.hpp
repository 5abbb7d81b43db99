#pragma once

// Finding the few lines of a Studio log that the parsers read. Nearly every line of a real log
// is chatter that none of them looks at; skipping those before any regular expression runs is
// what makes a large log import quickly.

#include <cstddef>
#include <string_view>

namespace tintwell {

// Every line that one of the parsers acts on contains at least one of these (the parsers' own
// tests then decide); a line with none of them changes nothing.
inline constexpr std::string_view studioLogMarkers[] = {"computeInkVolume",
                                                        "inkRoad",
                                                        "moisturizing",
                                                        "waste:",
                                                        "waste :",
                                                        "head1StandardCleanCount",
                                                        "head2FlashCleanCount",
                                                        "syncToCommonTasks",
                                                        "deviceHisTasks",
                                                        "Alarm info:",
                                                        "AlarmInfo",
                                                        "taskNoQueue",
                                                        "[calibration-print-",
                                                        "=> NozzleInspection"};

bool hasStudioLogMarker(std::string_view line);

// The first position at or after `from` where a marker may begin, or text.size(). A cheap test
// of a few characters that every marker passes: it may stop where no marker is, never skips one.
std::size_t nextMarkerCandidate(std::string_view text, std::size_t from);

}  // namespace tintwell
