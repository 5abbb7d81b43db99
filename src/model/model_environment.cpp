/*
 * Reads the system's wall clock and cuts it to whole microseconds.
 */
#include "model/model_environment.hpp"

#include <chrono>

namespace tintwell::model {

Instant SystemClock::now() const {
  return std::chrono::time_point_cast<Microseconds>(std::chrono::system_clock::now());
}

}  // namespace tintwell::model
