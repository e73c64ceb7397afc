#pragma once
// KSVSectionWebView: one page of a guide book in the platform web view. It loads its page
// only when told to (setDelayLoadRequest arms, loadRequest loads), lets exactly that first
// navigation through and refuses every later one. A later navigation that is a person's click
// on a link is reported to KSVDelegate: "ksvsrb" links by host ("tel", "image", "poi"; others
// are swallowed), any other URL as one to open elsewhere. Navigations nobody clicked
// (redirects, frames, scripts) are refused without a word, so a page cannot drive the
// application on its own.
//
// A page of an installed guide is confined to its guide's package folder: the first load must
// be a file inside it (else the load fails at once), everything the page loads must lie inside
// it (the engine refuses the rest), and an "image" link must name a file inside it. Pages that
// are not files must be http or https. A view made for the process that local files share
// (UIWebViewProcess::LocalFiles: the pages of installed guides open without a new process)
// loads files only.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "guides/Namespace.h"
#include "platform/web/UIWebView.h"

namespace orv { class UILongPressGestureRecognizer; }

namespace orv::guides {

class KSVSectionWebView;

class KSVSectionWebViewTitleItem : public orv::Object {
    ORV_CLASS(KSVSectionWebViewTitleItem, orv::Object)
public:
    std::string title;
    double offset = 0;
};

class KSVSectionWebViewDelegate {
public:
    using Text = std::optional<std::string>;
    virtual ~KSVSectionWebViewDelegate() = default;
    virtual void KSVSectionView_didClickReportErrorRect(KSVSectionWebView& view, const orv::Rect& rect) {}
    virtual void KSVSectionView_didShareString(KSVSectionWebView& view, const std::string& text) {}
    virtual void KSVSectionView_didOpenImage(KSVSectionWebView& view, const std::string& path,
                                             const std::string& imageID, const orv::Rect& rect) {}
    virtual void KSVSectionView_didOpenPOI(KSVSectionWebView& view, const std::string& poiID) {}
    virtual void KSVSectionView_didShareImage(KSVSectionWebView& view, const std::shared_ptr<orv::UIImage>& image) {}
    virtual void KSVSectionViewCopyAction(KSVSectionWebView& view) {}
    virtual void KSVSectionView_willOpenTelWithCCode(KSVSectionWebView& view, const Text& cCode, const Text& aCode,
                                                     const Text& number, const Text& ext) {}
    virtual void KSVSectionView_willOpenUnkonwUrl(KSVSectionWebView& view, const std::string& url) {}
    virtual void KSVSectionViewFinishLoad(KSVSectionWebView& view) {}
    virtual void KSVSectionViewLoadFailed(KSVSectionWebView& view) {}
};

// The pieces of a "ksvsrb" query split at every "&" and "=", read as key, value, key, value;
// a last key without a value is dropped; values as they stand.
std::vector<std::pair<std::string, std::string>> KSVSectionQueryPairs(const std::string& query);
// "file://" and the path with each byte that is not a plain URL character escaped.
std::string KSVFileURLForPath(const std::string& path);
// The path of a "file:" URL, decoded; nothing for any other URL.
std::optional<std::string> KSVPathOfFileURL(const std::string& url);

class KSVSectionWebView : public orv::UIWebView, public orv::UIWebViewDelegate {
    ORV_CLASS(KSVSectionWebView, orv::UIWebView)
public:
    using Text = std::optional<std::string>;

    explicit KSVSectionWebView(const orv::Rect& frame = orv::Rect{},
                               orv::UIWebViewProcess process = orv::UIWebViewProcess::Own);
    // The view, its own platform delegate.
    static std::shared_ptr<KSVSectionWebView> initWithFrame(
        const orv::Rect& frame, orv::UIWebViewProcess process = orv::UIWebViewProcess::Own);

    int32_t state() const { return state_; }
    std::shared_ptr<KSVSectionWebViewDelegate> KSVDelegate() const { return KSVDelegate_.lock(); }
    void setKSVDelegate(std::weak_ptr<KSVSectionWebViewDelegate> d) { KSVDelegate_ = std::move(d); }

    // The page to load (a URL text); arms the first load.
    void setDelayLoadRequest(const std::string& url);
    const std::string& delayLoadRequest() const { return delayLoadRequest_; }
    // The folder a file page must stay in ("" for a page of the web). The engine then refuses
    // every request of the page (pictures, scripts, styles, frames, XHR) outside that folder,
    // except http and https on loopback.
    void setConfinedFolder(std::string folder);
    const std::string& confinedFolder() const { return confinedFolder_; }

    void loadRequest();
    void stop();
    void stopAndClear();
    void deselectString();

    void hideImageByID(const std::string& id);
    void showImageByID(const std::string& id);
    std::shared_ptr<orv::UIImage> saveImage(const orv::Rect& rect);
    std::shared_ptr<orv::UIImage> getFullHtmlImage();
    std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>> getVisibleTitle() const;
    std::optional<std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>>> getElementListByTagName(
        const std::string& selector);
    orv::Rect getElementRectById(const std::string& id);
    void setAlpha(double alpha, const std::string& id);
    double webViewGetScale();
    orv::Rect webViewCovertRect(const orv::Rect& rect);
    static Text trimString(const Text& text);
    static std::string js();
    static std::string js2();
    void regScript() {}

    // The selection menu's three entries.
    void copyMenuClick();
    void KSVSectionWebViewShare();
    void reportErrorClick();
    // Puts the three entries on the shared edit menu, the first time only.
    static void addMenu();
    // A person's long press: selects the text (or the picture) under the point, in the view's
    // coordinates, and shows the edit menu over it. False when nothing there can be selected.
    // While the menu shows, the selection it acts on is marked with a light blue over each of
    // its lines (the engine's own mark does not show in an inactive page); the marks go with the
    // menu, or when the selection is cleared.
    bool selectAtPoint(const orv::Point& point);
    const std::vector<std::shared_ptr<orv::UIView>>& selectionMarks() const { return selectionMarks_; }
    const std::shared_ptr<orv::UILongPressGestureRecognizer>& selectGest() const { return selectGest_; }
    // Exactly the three entries: the platform's own (copy, define ...) are not offered.
    bool canPerformAction(const std::string& action, const std::shared_ptr<orv::Object>& sender) override;
    void performAction(const std::string& action, const std::shared_ptr<orv::Object>& sender) override;

    const std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>>& titles() const { return titles_; }
    void setTitles(std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>> t) { titles_ = std::move(t); }
    bool firstLoad() const { return firstLoad_; }

    // ---- UIWebViewDelegate ----
    std::optional<bool> webViewShouldStartLoadWithRequest(orv::UIWebView& webView,
                                                          const orv::UIWebViewNavigation& navigation) override;
    void webViewDidFinishLoad(orv::UIWebView& webView) override;
    void webViewDidFailLoadWithError(orv::UIWebView& webView, const orv::ErrorPtr& error) override;

private:
    bool mayLoadFirst(const std::string& url) const;
    void routeLink(const std::string& url);
    static orv::Rect parseRect(const std::string& text);
    void markSelection();
    void clearSelectionMarks();

    int32_t state_ = 0;
    std::weak_ptr<KSVSectionWebViewDelegate> KSVDelegate_;
    std::string delayLoadRequest_;
    std::string confinedFolder_;
    bool firstLoad_ = false;
    std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>> titles_;
    std::shared_ptr<orv::UILongPressGestureRecognizer> selectGest_;
    std::vector<std::shared_ptr<orv::UIView>> selectionMarks_;
};

}  // namespace orv::guides
