#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/instant.hpp"

namespace tintwell {

// The bracketed local time of a Studio log line, "[yyyy-MM-dd HH:mm:ss.SSS" (one to three
// fraction digits) or "[yyyy-MM-dd HH:mm:ss", found anywhere in the line; the fraction form is
// tried first. Read in the time zone current at the call; a time that does not exist there
// (30 February, a wall time a clock change skips) is no time stamp.
std::optional<Instant> parseLogTimestamp(std::string_view line);

// The same reading for the lines of one text, one after the other. Converting a wall time
// costs several zone look-ups, and a log's lines share their hours, so the start of each hour
// is worked out once; an hour with a clock change in it is read line by line as above.
// One reader per text and thread.
class LogTimestampReader {
 public:
  std::optional<Instant> read(std::string_view line);

 private:
  // The instant of the hour's first second when every second of the hour follows it evenly.
  struct Hour {
    bool even = false;
    Instant start{};
  };
  const Hour& hour(std::string_view dateAndHour);

  std::unordered_map<std::int64_t, Hour> hours_;
};

}  // namespace tintwell
