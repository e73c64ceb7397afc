#pragma once
// UIView(Animation): a view that spins in quarter turns, as the refresh buttons of the web
// pages do while a page loads. Each step turns the view's transform a further quarter turn
// (pi/2) over 0.3 s with user interaction allowed: the first step eases in, the steps after
// it are linear, and the last one eases out. After every step the block decides: false spins
// on, true (or no block at all) makes the last step, so a spin without a block is half a
// turn. A step cut short (its animation removed, the view gone) ends the spin at once,
// without a last step.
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
// The last quarter turn of the view, easing out.
void stopSpinView(const std::shared_ptr<UIView>& view);

}  // namespace orv
