#pragma once
// The general in-application browser: a web page with a back button that walks the page's
// history (and closes the screen on its first page), a share button, a close button added once
// the person follows a link, the document's title as the screen's title, and sharing of the
// page's title, link, text and picture. The navigation opens every URL no screen handles here.
//
// Page views are timed twice on purpose: the base screen times them, and the browser reports
// each visit once more to the usage collector under its page name, as the application always
// has (its reports are read that way).
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "discovery/VXRBaseBrowserController.h"

namespace orv {
class UIButton;
class UIImage;
}  // namespace orv

namespace orv::discovery {

// What a share sends.
struct VXRShareContent {
    std::string text;
    std::shared_ptr<orv::UIImage> image;  // null when an image URL is sent
    std::optional<std::string> imageUrl;
    std::string url;
    std::string title;
};

class VXRBrowserController : public VXRBaseBrowserController {
    ORV_CLASS(VXRBrowserController, VXRBaseBrowserController)
public:
    using TextBlock = std::function<std::optional<std::string>()>;
    using ImageBlock = std::function<std::shared_ptr<orv::UIImage>()>;
    using ShareResult = std::function<void(int32_t shareType, int32_t state, const std::string& error)>;
    using BlockEventShare = std::function<void(VXRBrowserController& page, int32_t shareType, int32_t state,
                                               const std::string& error)>;
    // The share wrapper's share call (text, image, image URL, URL, title, presenting screen).
    using ShareHandler = std::function<void(const VXRShareContent& content,
                                            const std::shared_ptr<orv::UIViewController>& controller,
                                            ShareResult result)>;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void initNavigationBar();
    std::shared_ptr<orv::UIButton> createBtn();
    void showButtonClose(bool show);
    void updateButtonStatus();

    std::string getValidShareTitle() const;
    std::string getValidShareUrl() const;
    std::string getValidShareText() const;
    std::shared_ptr<orv::UIImage> getValidShareImage() const;
    std::optional<std::string> getValidShareImageUrl() const;

    void buttonCloseClicked();
    void buttonBackClicked();
    void buttonForwardClicked();
    void buttonRefreshClicked();
    void buttonShareClicked();

    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;
    void webViewDidStartLoad(orv::UIWebView& webView) override;
    void webViewDidFinishLoad(orv::UIWebView& webView) override;
    void webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) override;

    void setBlockShareText(TextBlock b) { blockShareText_ = std::move(b); }
    void setBlockShareTitle(TextBlock b) { blockShareTitle_ = std::move(b); }
    void setBlockShareUrl(TextBlock b) { blockShareUrl_ = std::move(b); }
    void setBlockShareImage(ImageBlock b) { blockShareImage_ = std::move(b); }
    void setBlockShareImageUrl(TextBlock b) { blockShareImageUrl_ = std::move(b); }
    void setBlockEventShare(BlockEventShare b) { blockEventShare_ = std::move(b); }
    std::shared_ptr<orv::UIButton> buttonShare() const { return buttonShare_.lock(); }
    std::shared_ptr<orv::UIButton> buttonClose() const { return buttonClose_.lock(); }

    static void setShareHandler(ShareHandler handler);
    // Hands the content to the share wrapper; without one the result reports a failure.
    static void share(const VXRShareContent& content, const std::shared_ptr<orv::UIViewController>& controller,
                      ShareResult result);

private:
    TextBlock blockShareText_, blockShareTitle_, blockShareUrl_, blockShareImageUrl_;
    ImageBlock blockShareImage_;
    BlockEventShare blockEventShare_;
    std::weak_ptr<orv::UIButton> buttonShare_, buttonClose_;
    std::weak_ptr<orv::UIButton> buttonBack_, buttonForward_, buttonRefresh_;
};

}  // namespace orv::discovery
