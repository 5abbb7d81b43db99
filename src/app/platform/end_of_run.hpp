#pragma once

#include <memory>

#include "model/thread_parse_worker.hpp"
#include "store/settings_store.hpp"

namespace tintwell::platform {

// The end of a run, once the model is gone (it asked the parse in flight to stop): waits a
// moment for that parse. One that has not stopped by then is left behind: the store is closed,
// which gives up the history folder's lock, and the process ends at once with `status`, so
// nothing is torn down under the parse's thread. Otherwise returns `status`.
int endRun(model::ThreadParseWorker& worker, std::unique_ptr<store::SettingsStore>& store,
           int status);

}  // namespace tintwell::platform
