// Reports and notifications that the printer pushes on its own.

#include "link/o1_session.hpp"

namespace tintwell {

// Every message that is not a response arrives here, one at a time and in arrival order, on the
// link thread. Pushes are not acted on yet: they leave the snapshot unchanged.
void O1Session::handlePush(const JSONValue&) {}

}  // namespace tintwell
