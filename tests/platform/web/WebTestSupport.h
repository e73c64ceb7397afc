#pragma once
// What the tests of web pages share: the engine on a display (a private Xvfb when the process
// has none), and a wait on the run loop that gives the engine's own loads real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UIAlertView.h"
#include "platform/web/WebEngine.h"
#include "support/WaitBound.h"

namespace orv::webtest {

// Starts the engine; the test fails (and should return) when it cannot.
inline ::testing::AssertionResult startEngine() {
    std::string why;
    if (!XvfbDisplay::ensure(&why)) return ::testing::AssertionFailure() << why;
    if (!WebEngine::start(&why)) return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
}

// Spins the main loop (and so the engine) until the predicate holds; pages load in well under
// a second once warm, the first one of a process in a few (far longer on a busy machine).
inline bool waitFor(const std::function<bool()>& predicate) {
    return RunLoop::main().runUntil(predicate, test::kWaitBound);
}

// Answers a screen's script dialogs (the alerts with one of `messages`) as a person who wants
// off it, until `left()`: the first button of the first ("确定", a confirm's "取消"), and on the
// second the way out, which it must offer; with `backAtOnce`, `tapBack()` after each answer. A
// third dialog fails the test.
inline void answerDialogsUntilStopped(const std::vector<std::string>& messages, const std::function<bool()>& left,
                                      bool backAtOnce, const std::function<void()>& tapBack) {
    int answers = 0;
    bool stopped = false;
    while (!stopped && !left()) {
        std::shared_ptr<UIAlertView> shown;
        waitFor([&] {
            RunLoop::main().runUntilIdle();
            for (const auto& alert : UIAlertView::visibleAlertViews())
                if (std::find(messages.begin(), messages.end(), alert->message()) != messages.end()) shown = alert;
            return shown != nullptr;
        });
        ASSERT_TRUE(shown);
        ASSERT_LT(answers, 2) << "a third dialog: " << shown->title() << " " << shown->message();
        ++answers;
        const bool offered = shown->buttonTitleAtIndex(shown->numberOfButtons() - 1) == "不再显示此页的对话框";
        ASSERT_EQ(offered, answers == 2) << "answer " << answers;
        stopped = offered;
        ASSERT_TRUE(DeviceInput::tapView(stopped ? shown->buttons().back() : shown->buttons()[0]));
        if (backAtOnce) tapBack();
    }
}

}  // namespace orv::webtest
