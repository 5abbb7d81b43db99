#pragma once

#include <filesystem>
#include <string>

namespace tintwell::store {

// The one lock of a history folder: whoever holds it is the only process that opens the
// database there. It is a lock file in the folder, held for the object's life and given up
// with it (or with the process).
class InstanceLock {
 public:
  enum class Outcome {
    // Nothing was asked yet.
    none,
    held,
    // Another process holds it.
    heldByAnother,
    // The lock file could not be made or locked (a symbolic link in its place, say).
    failed,
  };

  static constexpr const char* fileName = "instance.lock";

  InstanceLock() = default;
  // Never waits: another holder is an answer, not something to wait for.
  static InstanceLock take(const std::filesystem::path& folder);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  Outcome outcome() const { return outcome_; }
  bool held() const { return outcome_ == Outcome::held; }
  const std::filesystem::path& folder() const { return folder_; }
  // Why the lock is not held, as a sentence for the user that names the folder or file.
  const std::string& problem() const { return problem_; }

  void release();

 private:
  Outcome outcome_ = Outcome::none;
  std::filesystem::path folder_;
  std::string problem_;
  int fd_ = -1;
};

}  // namespace tintwell::store
