#pragma once
// WelcomeView: the welcome tour, a full-screen window above the application's windows with a
// title, a long vertical scroll of 28 icons that grow from dots into pictures as they rise
// above the bottom of the screen (and shrink back when scrolled down again), a cover picture
// and a start button that closes the tour. It shows once per tour version ("1.0" under the
// user default "WELCOME_VER_FIRST_RUN_KEY", written before the tour shows); the About screen
// forces it. One process-wide reference holds the showing window; dropping it removes the tour.
//
// Timing, all on the run loop's clock: the title fades in at 0.5 s, the icons already in view
// fade in one after another from 1.0 s, 0.08 s apart, and the content then scrolls back into
// place in 0.5 s; only from then on does scrolling change the icons.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "app/WelcomeIcons.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"

namespace orv::app {

inline constexpr const char* kWelcomeFirstRunKey = "WELCOME_VER_FIRST_RUN_KEY";
inline constexpr const char* kWelcomeVersion = "1.0";
// The start button's title, and the scroll view's accessibility label (for the driver).
inline constexpr const char* kWelcomeStartTitle = "旅行,从这里开始!";
inline constexpr const char* kWelcomeScrollLabel = "欢迎";

class WelcomeView : public orv::UIWindow, public orv::UIScrollViewDelegate {
    ORV_CLASS(WelcomeView, orv::UIWindow)
public:
    explicit WelcomeView(const orv::Rect& frame);
    ~WelcomeView() override;

    static void showWelcome() { showWelcome(false); }
    static void showWelcome(bool force);
    // The tour on screen (null when none).
    static std::shared_ptr<WelcomeView> showingWelcome();

    void show();
    void scrollViewDidScroll(orv::UIScrollView& scrollView) override;
    bool isIconVisiable(const orv::UIView& icon, const orv::UIScrollView& scrollView) const;
    bool isIconThumb(const orv::UIView& icon, const orv::UIScrollView& scrollView) const;
    void btnClick();
    void hideWelcome();
    void animationDidStop();

    // The 28 icon classes in layout order.
    static std::vector<std::string> getAllClass();
    const std::shared_ptr<orv::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<orv::UIView>& titleView() const { return titleView_; }
    const std::shared_ptr<orv::UIButton>& startButton() const { return startButton_; }
    bool isShow() const { return isShow_; }
    const std::vector<std::shared_ptr<orv::UIView>>& icons() const { return icons_; }

private:
    void build();
    void createScrollView();
    void createTitleView();
    static WelComeViewDelegate* iconOf(const std::shared_ptr<orv::UIView>& view);
    // Hides the steps at rest that a grown icon or its captions would lie over.

    std::shared_ptr<orv::UIScrollView> scrollView_;
    std::shared_ptr<orv::UIView> titleView_;
    std::shared_ptr<orv::UIButton> startButton_;
    std::vector<std::shared_ptr<orv::UIView>> icons_;
    bool isShow_ = false;
};

// Registers the icon classes (the tour makes its icons by name).
void registerWelcomeClasses();

}  // namespace orv::app
