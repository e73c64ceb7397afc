#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIPasteboard.h"


namespace orv {

const std::shared_ptr<UIPasteboard>& UIPasteboard::generalPasteboard() {
    static const std::shared_ptr<UIPasteboard> general = std::make_shared<UIPasteboard>();
    return general;
}

void UIPasteboard::setString(std::optional<std::string> text) {
    ORV_DCHECK_MAIN_THREAD();
    string_ = std::move(text);
    ++changeCount_;
    // A copy of the observer: it may replace itself while it runs.
    if (auto observer = observer_) observer(*this);
}

}  // namespace orv
