#pragma once
// The application's search bar styling as the screens that show a search bar must give it:
// the bar's ground picture and the field's frame picture, each stretched only between its caps
// (a picture stretched whole smears its edges and rounds its corners to ovals).
#include <gtest/gtest.h>

#include "platform/ui/UIImage.h"
#include "platform/ui/UISearchBar.h"

namespace orv::test {

inline ::testing::AssertionResult stretchesBetween(const std::shared_ptr<orv::UIImage>& image, const char* name,
                                                   const orv::EdgeInsets& caps) {
    if (!image) return ::testing::AssertionFailure() << "no picture where " << name << " belongs";
    if (image->name() != name) return ::testing::AssertionFailure() << image->name() << " where " << name << " belongs";
    if (image->capInsets() != caps)
        return ::testing::AssertionFailure() << name << " stretches between " << image->capInsets() << ", not " << caps;
    return ::testing::AssertionSuccess();
}

// The bar's ground keeps its first point and its top 22 (a 4 x 44 picture); the field's frame
// its corners of 7 (a 16 x 28 picture).
inline ::testing::AssertionResult hasTheSearchBarStyle(const orv::UISearchBar& bar) {
    if (auto ground = stretchesBetween(bar.backgroundImage(), "searchbar_bg", {22, 1, 21, 2}); !ground) return ground;
    return stretchesBetween(bar.searchFieldBackgroundImage(), "searchbar_input_bg", {7, 7, 20, 8});
}

}  // namespace orv::test
