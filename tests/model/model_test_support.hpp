#pragma once

// The storage doubles under the model tests' names.

#include "store/store_test_support.hpp"

namespace tintwell::model::test_support {

using store::test_support::fileBytes;
using store::test_support::MemoryUserDefaults;
using store::test_support::permissionBits;
using store::test_support::RawDatabase;
using store::test_support::ScriptedSecretStore;
using store::test_support::TemporaryFolder;
using store::test_support::writeFile;

}  // namespace tintwell::model::test_support
