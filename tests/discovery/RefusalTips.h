#pragma once
// The tips a web page screen shows when a page asked for one of the application's screens that
// it may not open (a page off the maker's sites) or that there is none of.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "discovery/VXRBaseBrowserController.h"
#include "platform/ui/UILabel.h"

namespace discoverytest {

// The refusal tips on the page's screen that `told` does not hold yet; adds them there (kept
// alive, so that a new tip is never taken for one told before).
inline size_t newRefusalTips(orv::discovery::VXRBaseBrowserController& page,
                             std::vector<std::shared_ptr<orv::UIView>>& told,
                             const std::string& tip = orv::discovery::kPageCannotOpenApplicationTip) {
    size_t found = 0;
    for (const auto& sub : page.view()->subviews()) {
        auto label = std::dynamic_pointer_cast<orv::UILabel>(sub);
        if (!label || label->text() != tip) continue;
        if (std::find(told.begin(), told.end(), sub) != told.end()) continue;
        told.push_back(sub);
        ++found;
    }
    return found;
}

}  // namespace discoverytest
