#pragma once

#include <vector>

#include "printer/job_event.hpp"

namespace tintwell::model {

// Latest date first; events with equal dates keep their order.
void sortNewestFirst(std::vector<JobEvent>& events);

// Appends each incoming event that does not repeat one already listed (same title and detail,
// dates at most 5 s apart either way, events added by this call included), then sorts the list
// newest first and cuts it to `limit` (a negative limit counts as 0). With nothing added the
// list stays exactly as it was. Returns the number added, cut ones included.
int mergeEvents(const std::vector<JobEvent>& incoming, std::vector<JobEvent>& list, int limit);

}  // namespace tintwell::model
