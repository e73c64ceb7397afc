#pragma once
// The application's launch time stamp, kept where the content store can read it: lists and
// random tips cached before it count as stale. AppDelegate (app layer) owns the value and
// writes it here at launch and on each activation; the store only reads it.
//
// Thread-safety: any thread.
#include <optional>

#include "store/Namespace.h"
#include "platform/foundation/Date.h"

namespace orv::store {

class VXRLaunchDateStamp {
public:
    // Nothing until the launch sequence set it.
    static std::optional<orv::Date> launchDateStamp();
    static void setLaunchDateStamp(std::optional<orv::Date> stamp);
};

}  // namespace orv::store
