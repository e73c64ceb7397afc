#pragma once
// Thread-safety: any thread; the registration runs once (std::call_once) and later calls return
// at once.
#include "store/Namespace.h"

namespace orv::store {
// Registers the content store's classes (the item classes, by name, with their parents) and
// installs the JSON getters of every item class. Safe to call more than once, from any
// thread; call it at launch before any item is built.
void orv_store_registerAll();

}  // namespace orv::store
