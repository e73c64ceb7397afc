#pragma once
// The queue on which the rating and sign-in prompts count their events. Counting reads a
// counter from the user defaults, changes it and writes it back: done one event at a time, so
// that the count written by one event is the count read by the next (on a concurrent queue two
// events posted together would both read the same count and one would be lost).
//
// Thread-safety: any thread.
#include "platform/foundation/RunLoop.h"

namespace orv::account {

inline orv::SerialQueue& promptCountingQueue() {
    static orv::SerialQueue* queue = new orv::SerialQueue("orvianta.prompts.counting");  // never destroyed
    return *queue;
}

}  // namespace orv::account
