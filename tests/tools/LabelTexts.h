#pragma once
// The texts of the labels placed directly in a view (not those of its subviews' subviews), in
// their order: the tip lines a screen puts over its content.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace orv::test {

inline std::vector<std::string> labelTextsIn(const orv::UIView& view) {
    std::vector<std::string> out;
    for (const auto& sub : view.subviews())
        if (auto label = std::dynamic_pointer_cast<orv::UILabel>(sub)) out.push_back(label->text());
    return out;
}

}  // namespace orv::test
