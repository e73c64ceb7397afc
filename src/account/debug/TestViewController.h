#pragma once
// Developer screens: a debug menu that opens the application facts, a fixed web page (the
// mobile site's "/user/msg.php", loaded as it is: no link of it is intercepted) and a link
// tester. Nothing in the product reaches them: no registry entry, no link and no screen
// opens the menu; a developer pushes it from code. The facts never show a secret in the clear:
// the push token shows only its last four characters.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "platform/web/UIWebView.h"
#include "sdk/engine/KSVDataObserver.h"

namespace orv { class UILabel; class UITextField; class UIButton; class UIControl; class UIWebView; }
namespace orv::views { class VXRActivityIndicatorView; }

namespace orv::account {

class TestViewController : public app::VXRBaseViewController {
    ORV_CLASS(TestViewController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    void appInfoClicked();
    void h5Clicked();
    void schemeClicked();

private:
    void pushTest(const std::shared_ptr<orv::UIViewController>& screen);
    std::shared_ptr<orv::views::VXRActivityIndicatorView> indicator_;
};

class TestAppInfoViewController : public app::VXRBaseViewController {
    ORV_CLASS(TestAppInfoViewController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;
    // The facts, one "Name: value\n" per line.
    static std::string appInfoText();
    // "****" and the last four characters; "" for nothing.
    static std::string maskedSecret(const std::string& secret);
    const std::shared_ptr<orv::UILabel>& textView() const { return textView_; }

private:
    std::shared_ptr<orv::UILabel> textView_;
};

class TestH5PageViewController : public app::VXRBaseViewController, public orv::UIWebViewDelegate {
    ORV_CLASS(TestH5PageViewController, app::VXRBaseViewController)
public:
    // The mobile site's host followed by the path.
    static std::string pageUrl();
    void viewDidLoad() override;
    // Every load goes ahead.
    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;
    std::shared_ptr<orv::UIWebView> webview() const { return webview_.lock(); }

private:
    std::weak_ptr<orv::UIWebView> webview_;
};

class TestSchemeURLViewController : public app::VXRBaseViewController, public sdk::KSVDataObserver {
    ORV_CLASS(TestSchemeURLViewController, app::VXRBaseViewController)
public:
    void viewDidLoad() override;

    void testClicked();
    void targetPageClicked(const std::shared_ptr<orv::UIControl>& sender);
    void testSchemeUrl(const std::string& text);
    // Samples 1 to 8: the pages travelnote, poi, groupbooks, mddbooks, webapp, topic,
    // keywordbooks and msgcenter of the application's scheme; "" for other numbers.
    static std::string schemeSample(int32_t n);
    void schemeClicked(int32_t n);
    void shareJumpClicked(int32_t n);
    void testShareJumpUrl(const std::string& text) {}
    void testH5();
    void travelNoteRefresh();
    void travelNoteGetMore();
    void crashMeClicked() {}
    void errorCorrect() {}

    void requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                const std::shared_ptr<sdk::KSVDataModel>& model, const std::string& dataId,
                                int32_t requestType, const sdk::KSVItemArray& itemArray, bool success,
                                const orv::ErrorPtr& error) override;

    const std::shared_ptr<orv::UITextField>& inputView() const { return inputView_; }

private:
    std::shared_ptr<orv::UITextField> inputView_;
};

}  // namespace orv::account
