#pragma once
// Giving a class a new implementation of an operation while the previous one stays callable.
// This is how the item getters, the screen registry's initialiser hook and a few view hooks
// are put in place, over the operation tables of the class registry.
//
//     orv::Implementation previous;
//     previous = VXRReplaceInstanceMethod("UILabel", "setText",
//         orv::Implementation::forInstance<void(std::string)>(
//             [&previous](orv::Object& self, std::string text) {
//                 previous.callInstance<void(std::string)>(self, text + "!");
//             }));
//
// Replacements are made while classes are registered, before the application starts; the
// registry's lock makes them safe from any thread all the same.
//
// Thread-safety: any thread (under the class registry's lock).
#include <string_view>

#include "app/Namespace.h"
#include "platform/foundation/ClassRegistry.h"

namespace orv::app {

// Makes `implementation` answer `operationName` for instances of `className` and its
// subclasses (those that have no entry of their own), and answers the implementation that
// answered the name for instances of the class before the call (its own or inherited), or
// null when none did. The class itself takes the entry: when it only inherited the operation,
// or nobody had it, the entry is added to it and its superclass keeps its own; otherwise its
// own entry is changed. Superclasses and sibling classes never change. An unregistered class
// changes nothing and answers null.
orv::Implementation VXRReplaceInstanceMethod(std::string_view className,
                                             std::string_view operationName,
                                             orv::Implementation implementation);

// The same for a class operation, over the class's own class-level table.
orv::Implementation VXRReplaceClassMethod(std::string_view className,
                                          std::string_view operationName,
                                          orv::Implementation implementation);

}  // namespace orv::app
