#pragma once
// The tips a web page screen shows when a page off the maker's sites asked for one of the
// application's screens.
#include <algorithm>
#include <memory>
#include <vector>

#include "discovery/VXRBaseBrowserController.h"
#include "platform/ui/UILabel.h"

namespace discoverytest {

// The refusal tips on the page's screen that `told` does not hold yet; adds them there (kept
// alive, so that a new tip is never taken for one told before).
inline size_t newRefusalTips(orv::discovery::VXRBaseBrowserController& page,
                             std::vector<std::shared_ptr<orv::UIView>>& told) {
    size_t found = 0;
    for (const auto& sub : page.view()->subviews()) {
        auto label = std::dynamic_pointer_cast<orv::UILabel>(sub);
        if (!label || label->text() != orv::discovery::kPageCannotOpenApplicationTip) continue;
        if (std::find(told.begin(), told.end(), sub) != told.end()) continue;
        told.push_back(sub);
        ++found;
    }
    return found;
}

}  // namespace discoverytest
