/*
 * Prints a reference's recorded address and whether its object lives, without locking the object.
 */
#include "platform/foundation/WeakReference.h"

#include <ostream>

namespace orv {

std::ostream& operator<<(std::ostream& out, const WeakReference& ref) {
    return out << "WeakReference(" << ref.originalObjectValue() << (ref.isAlive() ? " alive)" : " gone)");
}

}  // namespace orv
