#pragma once
// A text made of runs, each with its own font and colour (the parts of a label's attributed
// text). A run without a font or colour takes the label's. Its paragraph style's line spacing
// (points, 0 by default) is added between each line and the next.
// Thread-safety: any thread (a plain value).
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

namespace orv {

struct AttributedRun {
    std::string text;  // UTF-8
    std::optional<UIFont> font;
    std::optional<UIColor> color;
    friend bool operator==(const AttributedRun&, const AttributedRun&) = default;
};

class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(std::string text) { append(std::move(text)); }

    AttributedString& append(std::string text, std::optional<UIFont> font = std::nullopt,
                             std::optional<UIColor> color = std::nullopt) {
        if (!text.empty()) runs_.push_back({std::move(text), std::move(font), color});
        return *this;
    }
    const std::vector<AttributedRun>& runs() const { return runs_; }
    // The plain text of all runs.
    std::string string() const {
        std::string s;
        for (const AttributedRun& r : runs_) s += r.text;
        return s;
    }
    bool empty() const { return runs_.empty(); }
    double lineSpacing() const { return lineSpacing_; }
    AttributedString& setLineSpacing(double points) {
        lineSpacing_ = points > 0 ? points : 0;
        return *this;
    }
    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    std::vector<AttributedRun> runs_;
    double lineSpacing_ = 0;
};

}  // namespace orv
