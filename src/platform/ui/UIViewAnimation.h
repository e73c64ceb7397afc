#pragma once
// UIView(Animation): a view that spins in quarter turns, as the refresh buttons of the web
// pages do while a page loads. Each step turns the view's transform a further quarter turn
// (pi/2) over 0.3 s with user interaction allowed: the first step eases in, the steps after
// it are linear. After every step the block decides: false spins on, true (or no block at
// all) turns on to the next whole turn, the last quarter easing out, so that the view comes
// to rest upright (a spin without a block is one whole turn). A step cut short (its
// animation removed, the view gone) ends the spin at once, without the last steps.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>

#include "platform/ui/UIView.h"

namespace orv {

// Starts spinning the view until the block answers true.
void startSpinWithNeedStopBlock(const std::shared_ptr<UIView>& view, std::function<bool()> needStop);
// One more linear quarter turn of the view, then the block's test again.
void resumeSpinView(const std::shared_ptr<UIView>& view, std::function<bool()> needStop);
// Quarter turns on to the next whole turn of the view, the last one easing out.
void stopSpinView(const std::shared_ptr<UIView>& view);

}  // namespace orv
