#pragma once
// A text picture of a view tree that tests and people can read: one line per view, indented
// two blanks per level, with the registered class name, the frame, the text the view shows
// (a label's text, a button's title, a text field's text), the name of an image view's named
// picture, and "hidden" for hidden views:
//
//     UIWindow (0, 0, 320, 568)
//       UILabel (10, 20, 100, 21) "你好"
//       UIImageView (10, 30, 11, 11) image "icon_hot"
//       UIButton (10, 50, 80, 30) "OK" hidden
//
// Numbers print with at most two decimals; quotes and line breaks in texts are escaped.
// Thread-safety: main thread only.
#include <string>

namespace orv {

class UIView;

std::string dumpViewTree(const UIView& root);
// The key window's tree; "" without a key window.
std::string dumpKeyWindow();

}  // namespace orv
