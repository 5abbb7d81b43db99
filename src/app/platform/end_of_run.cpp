/*
 * Returns normally when the worker finishes in time; otherwise flushes stdio by hand, since _Exit
 * runs no destructors and need not flush.
 */
#include "app/platform/end_of_run.hpp"

#include <cstdio>
#include <cstdlib>

namespace tintwell::platform {

int endRun(model::ThreadParseWorker& worker, std::unique_ptr<store::SettingsStore>& store,
           int status) {
  if (worker.finish(model::ThreadParseWorker::defaultQuitWait)) return status;
  store.reset();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace tintwell::platform
