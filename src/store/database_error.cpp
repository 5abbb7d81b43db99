/*
 * Builds the database errors, pairing each kind and its detail with the text that what() returns.
 */
#include "store/database_error.hpp"

namespace tintwell::store {

DatabaseError DatabaseError::openFailed(const std::string& path) {
  return DatabaseError(Kind::openFailed, path, "Could not open database at " + path + ".");
}

// The detail keeps the bare operation name, and only the description wraps it in a sentence.
DatabaseError DatabaseError::prepareFailed(const std::string& operation) {
  return DatabaseError(Kind::prepareFailed, operation,
                       "Could not prepare SQLite statement (" + operation + ").");
}

// The message is both detail and description, passed on unchanged.
DatabaseError DatabaseError::execFailed(const std::string& message) {
  return DatabaseError(Kind::execFailed, message, message);
}

DatabaseError DatabaseError::stepFailed(const std::string& message) {
  return DatabaseError(Kind::stepFailed, message, message);
}

DatabaseError DatabaseError::encodeFailed(const std::string& key) {
  return DatabaseError(Kind::encodeFailed, key, "Could not store the value of " + key + ".");
}

}  // namespace tintwell::store
