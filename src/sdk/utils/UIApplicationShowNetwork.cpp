/*
 * Counts the users of one activity indicator as a set of keys and tells a listener when it
 * switches. The functions share one state, and a key that is already as asked changes nothing.
 */
#include "sdk/utils/UIApplicationShowNetwork.h"

#include <set>

namespace orv::sdk {

namespace {
struct IndicatorState {
    std::set<std::string> keys;  // networkActivityIndicatorVisibleDict
    bool visible = false;        // the platform indicator
    std::function<void(bool)> listener;
};

// Never deleted, so calls made while the process is ending still find it.
IndicatorState& state() {
    static IndicatorState* instance = new IndicatorState();
    return *instance;
}

void switchIndicator(bool visible) {
    state().visible = visible;
    if (state().listener) state().listener(visible);
}
}  // namespace

void UIApplicationShowNetwork::setNetworkActivityIndicatorVisible(bool visible,
                                                                  const std::string& key) {
    auto& keys = state().keys;
    if (keys.contains(key) == visible) return;
    if (visible) {
        // The test for an empty set comes before the insert to spot the first key, and after the
        // erase to spot the last.
        if (keys.empty()) switchIndicator(true);
        keys.insert(key);
    } else {
        keys.erase(key);
        if (keys.empty()) switchIndicator(false);
    }
}

bool UIApplicationShowNetwork::networkActivityIndicatorVisibleForKey(const std::string& key) {
    return state().keys.contains(key);
}

bool UIApplicationShowNetwork::networkActivityIndicatorVisible() { return state().visible; }

// A new listener is not told the present state; it hears the next switch.
void UIApplicationShowNetwork::setNetworkActivityIndicatorListener(
    std::function<void(bool)> listener) {
    state().listener = std::move(listener);
}

}  // namespace orv::sdk
