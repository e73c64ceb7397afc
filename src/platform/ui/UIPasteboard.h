#pragma once
// The pasteboard: one general pasteboard for the whole application, holding the last text
// copied. Its change count grows by one with every change, so that an observer (the desktop
// window, which hands the text to the desktop's clipboard) can tell a change it has not seen.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

namespace orv {

class UIPasteboard : public Object {
    ORV_CLASS(UIPasteboard, Object)
public:
    static const std::shared_ptr<UIPasteboard>& generalPasteboard();

    // The text on the pasteboard; nothing when none was copied (or it was cleared).
    const std::optional<std::string>& string() const { return string_; }
    // Nothing clears it. Every call is a change, even to the same text: a person copied again.
    void setString(std::optional<std::string> text);
    int64_t changeCount() const { return changeCount_; }

    // Called after each change with the pasteboard; one observer (the desktop window).
    void setChangeObserver(std::function<void(const UIPasteboard&)> observer) { observer_ = std::move(observer); }

private:
    std::optional<std::string> string_;
    int64_t changeCount_ = 0;
    std::function<void(const UIPasteboard&)> observer_;
};

}  // namespace orv
