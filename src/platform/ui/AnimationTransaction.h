#pragma once
// Internal to the UI library: one view animation block in flight (UIView.cpp, CALayer.cpp).
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace orv {
class CALayer;
class CAAnimation;
namespace detail {

struct AnimationTransaction : std::enable_shared_from_this<AnimationTransaction> {
    double duration = 0.2;
    double delay = 0;
    uint32_t options = 0;
    std::string animationID;
    std::function<void(bool)> completion;
    std::function<void(const std::string&, bool)> didStop;

    struct Member {
        std::weak_ptr<CALayer> layer;
        std::string key;
        const CAAnimation* animation;
    };
    std::vector<Member> members;
    int live = 0;
    bool interrupted = false;
    bool started = false;
    bool ended = false;
    RunLoop::TimerId timer = 0;

    // Starts the clock once the block has run.
    void start();
    // An animation of this block left its layer before the end (removed or replaced).
    void animationRemovedEarly();

private:
    void finishByClock();
    void complete(bool finished);
};

}  // namespace detail
}  // namespace orv
