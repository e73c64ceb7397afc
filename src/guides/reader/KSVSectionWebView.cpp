/*
 * Shows one page of a guide and turns its links, selections and menu actions into calls on
 * KSVDelegate. setDelayLoadRequest stores an address, loadRequest checks it and lets the first
 * navigation through, and webViewDidFinishLoad sets state_ to 2, which selecting text requires.
 * Later navigations are refused, and a clicked link goes to routeLink instead. Questions to the
 * page are scripts that answer with text, from which parseRect reads rectangles. Those are in CSS
 * pixels, so webViewGetScale converts them to points, and the scroll offset tells page coordinates
 * from view coordinates.
 */
#include "guides/reader/KSVSectionWebView.h"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <regex>

#include "app/VXRUrl.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScrollView.h"
#include "views/UIImageEffects.h"

namespace orv::guides {

namespace {

// Links with this scheme ask the app for an action; routeLink hands an address with another scheme
// to the delegate unchanged.
constexpr const char* kScheme = "ksvsrb";
// The selection menu's actions, as its items name them.
constexpr const char* kCopyMenuAction = "copyMenuClick:";
constexpr const char* kShareMenuAction = "KSVSectionWebViewShare:";
constexpr const char* kReportMenuAction = "reportErrorClick:";

// The first pair with the key wins. A missing key and an empty value both give an empty string, so
// callers cannot tell them apart.
std::string valueOf(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key) {
    for (const auto& [k, v] : pairs)
        if (k == key) return v;
    return {};
}

// A text put between single quotes of a script: the page's link gave it, so it must not end
// the literal.
std::string quotedForScript(const std::string& text) {
    // Line breaks are dropped because a quoted literal cannot span lines. Double quotes are
    // escaped too, since getElementListByTagName puts its text between those.
    std::string quoted;
    for (char c : text) {
        if (c == '\n' || c == '\r') continue;
        if (c == '\\' || c == '\'' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// ASCII only: the locale's isalnum() would keep bytes of other encodings in some locales.
bool isPlainUrlByte(unsigned char c) { return orv::isUrlUnreserved(c) || c == '/'; }

}  // namespace

// Cuts at both '&' and '=' and then pairs the pieces in order: "id=3&url=a.png" gives id, 3, url,
// a.png and so two pairs. This relies on both characters being escaped inside keys and values. A
// piece left without a partner is dropped, so an empty query gives no pairs. Values stay
// percent-encoded; the caller decodes them.
std::vector<std::pair<std::string, std::string>> KSVSectionQueryPairs(const std::string& query) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= query.size(); ++i) {
        if (i == query.size() || query[i] == '&' || query[i] == '=') {
            pieces.push_back(query.substr(start, i - start));
            start = i + 1;
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) pairs.emplace_back(pieces[i], pieces[i + 1]);
    return pairs;
}

std::string KSVFileURLForPath(const std::string& path) {
    return "file://" + orv::percentEncoded(path, isPlainUrlByte);
}

// The reverse of KSVFileURLForPath. Gives nothing for another scheme or for a host other than
// localhost, so a file address that names a remote machine is not read as a local path.
std::optional<std::string> KSVPathOfFileURL(const std::string& url) {
    auto parsed = VXRUrl::URLWithString(url);
    if (orv::asciiLowercase(parsed.scheme()) != "file") return std::nullopt;
    if (!parsed.host().empty() && parsed.host() != "localhost") return std::nullopt;
    return URLDecodeString(parsed.path());
}

KSVSectionWebView::KSVSectionWebView(const orv::Rect& frame, orv::UIWebViewProcess process)
    : orv::UIWebView(frame, process) {
    setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
}

// The set-up that needs a shared pointer happens here and not in the constructor: the view becomes
// its own web delegate, and the handlers get a weak reference. A view made with the constructor
// alone has no long-press selection and does not clear its marks when the menu hides.
std::shared_ptr<KSVSectionWebView> KSVSectionWebView::initWithFrame(const orv::Rect& frame,
                                                                    orv::UIWebViewProcess process) {
    addMenu();
    auto view = std::make_shared<KSVSectionWebView>(frame, process);
    view->setDelegate(std::static_pointer_cast<orv::UIWebViewDelegate>(view));
    view->selectGest_ = std::make_shared<orv::UILongPressGestureRecognizer>();
    std::weak_ptr<KSVSectionWebView> weak = view;
    view->selectGest_->addTarget(orv::WeakReference(view), [weak](orv::UIGestureRecognizer& r) {
        auto self = weak.lock();
        if (self && r.state() == orv::UIGestureRecognizerState::Began) self->selectAtPoint(r.locationInView(self.get()));
    });
    orv::addGestureRecognizer(*view, view->selectGest_);
    // The marks belong to the visible menu, so they go when it hides, whichever way it was
    // dismissed.
    orv::NotificationCenter::defaultCenter().addObserver(
        view, orv::UIMenuControllerDidHideMenuNotification, [weak](const orv::Notification&) {
            if (auto self = weak.lock()) self->clearSelectionMarks();
        });
    return view;
}

// The menu controller is shared by the whole process, so its items are set once, before the first
// view made by initWithFrame, and not again for each view.
void KSVSectionWebView::addMenu() {
    static std::once_flag added;
    std::call_once(added, [] {
        orv::UIMenuController::sharedMenuController()->setMenuItems(
            {orv::UIMenuItem::initWithTitle("复制攻略", kCopyMenuAction),
             orv::UIMenuItem::initWithTitle("分享攻略", kShareMenuAction),
             orv::UIMenuItem::initWithTitle("纠错", kReportMenuAction)});
    });
}

// Accepts just the three actions of addMenu. A new menu item has to be added here and in
// performAction too, or it will not be offered or will do nothing.
bool KSVSectionWebView::canPerformAction(const std::string& action, const std::shared_ptr<orv::Object>&) {
    ORV_DCHECK_MAIN_THREAD();
    return action == kCopyMenuAction || action == kShareMenuAction || action == kReportMenuAction;
}

void KSVSectionWebView::performAction(const std::string& action, const std::shared_ptr<orv::Object>&) {
    ORV_DCHECK_MAIN_THREAD();
    if (action == kCopyMenuAction) copyMenuClick();
    else if (action == kShareMenuAction) KSVSectionWebViewShare();
    else if (action == kReportMenuAction) reportErrorClick();
}

bool KSVSectionWebView::selectAtPoint(const orv::Point& point) {
    ORV_DCHECK_MAIN_THREAD();
    // Only a page that has finished loading can be selected in; loadRequest puts state_ back to 1.
    if (state_ != 2) return false;
    // The text node under the finger (a paragraph, a link's text), else the element there (a
    // picture); the page's own background selects nothing. The view shows the page at one
    // point per CSS pixel, as its clicks take it.
    char at[64];
    // Becomes the argument list of the function expression below, for example
    // "(10.000000,20.000000)", so the script is defined and called in one evaluation.
    std::snprintf(at, sizeof at, "(%f,%f)", point.x, point.y);
    std::string result = stringByEvaluatingJavaScriptFromString(
        std::string("(function(x,y){var el=document.elementFromPoint(x,y);"
                    "if(!el||el==document.body||el==document.documentElement)return \"\";"
                    "var caret=document.caretRangeFromPoint(x,y);var range=document.createRange();"
                    "if(caret&&caret.startContainer.nodeType==3&&el.contains(caret.startContainer)&&"
                    "caret.startContainer.textContent.trim()!=\"\")range.selectNodeContents(caret.startContainer);"
                    "else range.selectNode(el);"
                    "var sel=window.getSelection();sel.removeAllRanges();sel.addRange(range);"
                    "var b=range.getBoundingClientRect();"
                    "return \"{{\"+b.left+\",\"+b.top+\"},{\"+b.width+\",\"+b.height+\"}}\";})") +
        at);
    // The empty answer for the background holds no numbers and gives a zero rectangle, which the
    // next check turns into "nothing selected".
    orv::Rect rect = parseRect(result);
    if (rect.size.width <= 0 || rect.size.height <= 0) return false;
    auto menu = orv::UIMenuController::sharedMenuController();
    menu->setTargetRect(rect, std::static_pointer_cast<orv::UIView>(shared_from_this()));
    menu->setMenuVisible(true, true);
    if (!menu->isMenuVisible()) return false;
    // Drawn only once the menu is known to be up, because it is the hiding of the menu that
    // removes the marks.
    markSelection();
    return true;
}

void KSVSectionWebView::markSelection() {
    // Marks of an earlier selection go first, also when the new one turns out to have no boxes.
    clearSelectionMarks();
    const auto& scroll = scrollView();
    if (!scroll) return;
    // Each line box of the selection in page coordinates, which the scroll view's content
    // follows (times the page's scale).
    const std::string lines = stringByEvaluatingJavaScriptFromString(
        "(function(){var s=window.getSelection();if(!s||s.rangeCount<1)return \"\";"
        "var rs=s.getRangeAt(0).getClientRects(),o=[];for(var i=0;i<rs.length;i++){var r=rs[i];"
        "if(r.width>0&&r.height>0)o.push(\"{{\"+(r.left+window.pageXOffset)+\",\"+(r.top+window.pageYOffset)+"
        "\"},{\"+r.width+\",\"+r.height+\"}}\");}return o.join(\";\");})()");
    if (lines.empty()) return;
    // Read once for all boxes, as it asks the page. With a scale of 0.5 the box {{10,20},{100,16}}
    // becomes a mark at 5, 10 of 50 by 8 points.
    const double scale = webViewGetScale();
    size_t at = 0;
    while (at <= lines.size()) {
        size_t end = lines.find(';', at);
        // The last box has no semicolon after it, so its end is the end of the text; at then
        // becomes size + 1 and the loop stops.
        if (end == std::string::npos) end = lines.size();
        orv::Rect line = parseRect(lines.substr(at, end - at));
        at = end + 1;
        line = orv::makeRect(line.origin.x * scale, line.origin.y * scale, line.size.width * scale,
                             line.size.height * scale);
        if (line.size.width <= 0 || line.size.height <= 0) continue;
        auto mark = std::make_shared<orv::UIView>(line);
        mark->setBackgroundColor(orv::UIColor::colorWithRGB(0x3390FF, 0.3));
        // The marks lie over the page, so they must let touches through to it.
        mark->setUserInteractionEnabled(false);
        // As children of the scroll view the marks move with the page, which is why they are
        // placed in page coordinates.
        scroll->addSubview(mark);
        selectionMarks_.push_back(std::move(mark));
    }
}

void KSVSectionWebView::clearSelectionMarks() {
    for (const auto& mark : selectionMarks_) mark->removeFromSuperview();
    selectionMarks_.clear();
}

// Sets the folder that file pages and linked pictures must lie in. With an empty folder no filter
// is set here, and mayLoadFirst refuses every file page.
void KSVSectionWebView::setConfinedFolder(std::string folder) {
    ORV_DCHECK_MAIN_THREAD();
    confinedFolder_ = std::move(folder);
    if (confinedFolder_.empty()) return;
    std::string prefix = KSVFileURLForPath(confinedFolder_);
    // The closing slash makes the prefix end at a folder boundary: without it "/g/12" would also
    // match "/g/123/a.png".
    if (prefix.back() != '/') prefix += '/';
    setRequestFilter(orv::UIWebViewRequestFilter{{prefix}, true});
}

// Only remembers the address; nothing is checked or loaded before loadRequest.
void KSVSectionWebView::setDelayLoadRequest(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    delayLoadRequest_ = url;
    firstLoad_ = true;
}

// A file must exist inside the confined folder. Other addresses need http or https and a host, and
// a view whose process is for local files refuses them altogether. A file address with a foreign
// host yields no path above and then fails the scheme test.
bool KSVSectionWebView::mayLoadFirst(const std::string& url) const {
    if (auto path = KSVPathOfFileURL(url))
        return !confinedFolder_.empty() && orv::isInside(confinedFolder_, *path) && orv::fileExists(*path);
    if (pageProcess() == orv::UIWebViewProcess::LocalFiles) return false;
    auto parsed = VXRUrl::URLWithString(url);
    std::string scheme = orv::asciiLowercase(parsed.scheme());
    return (scheme == "http" || scheme == "https") && !parsed.host().empty();
}

void KSVSectionWebView::loadRequest() {
    ORV_DCHECK_MAIN_THREAD();
    if (isLoading()) stop();
    // Set before the check below, because the posted failure report goes out only while state_ is
    // 1.
    state_ = 1;
    firstLoad_ = true;
    if (!mayLoadFirst(delayLoadRequest_)) {
        // A page outside its guide (or of a scheme we do not show) never reaches the engine;
        // it reads as a page that failed, as a missing file would.
        firstLoad_ = false;
        // Reported one turn of the main queue later, so the delegate is not called from inside
        // loadRequest. A view released by then reports nothing, nor does one whose page has
        // finished loading.
        std::weak_ptr<KSVSectionWebView> weak = std::static_pointer_cast<KSVSectionWebView>(shared_from_this());
        orv::RunLoop::main().post([weak] {
            auto self = weak.lock();
            if (!self || self->state_ != 1) return;
            if (auto d = self->KSVDelegate()) d->KSVSectionViewLoadFailed(*self);
        });
        return;
    }
    // Calls the base class, as the plain name would call this method again. firstLoad_ must be
    // true by now, or webViewShouldStartLoadWithRequest would refuse the page.
    orv::UIWebView::loadRequest(delayLoadRequest_);
    evaluateJavaScript(js(), {});
    evaluateJavaScript(js2(), {});
}

void KSVSectionWebView::stop() {
    ORV_DCHECK_MAIN_THREAD();
    if (isLoading()) stopLoading();
}

// Both delegates are dropped before the load is stopped, so stopping it cannot call back into the
// owner. As the view was its own web delegate, later loads no longer update state_ until a
// delegate is set again.
void KSVSectionWebView::stopAndClear() {
    ORV_DCHECK_MAIN_THREAD();
    setDelegate({});
    KSVDelegate_.reset();
    stop();
}

// A selection lives in two places, the mark views here and the range in the page, and both have to
// be cleared.
void KSVSectionWebView::deselectString() {
    ORV_DCHECK_MAIN_THREAD();
    clearSelectionMarks();
    evaluateJavaScript("window.getSelection().removeAllRanges()", {});
    if (auto& scroll = scrollView()) {
        scroll->setUserInteractionEnabled(false);
        scroll->setUserInteractionEnabled(true);
    }
}

// The number is written with six decimals, 0.5 as "0.500000". For an id that is not in the page
// the script fails on null and changes nothing.
void KSVSectionWebView::setAlpha(double alpha, const std::string& id) {
    ORV_DCHECK_MAIN_THREAD();
    char number[32];
    std::snprintf(number, sizeof number, "%f", alpha);
    std::string quoted = quotedForScript(id);
    evaluateJavaScript("document.getElementById('" + quoted + "').style.opacity=" + number, {});
}

// Hides by opacity, so the picture keeps its place in the layout and getElementRectById can still
// measure it.
void KSVSectionWebView::hideImageByID(const std::string& id) {
    ORV_DCHECK_MAIN_THREAD();
    setAlpha(0, id);
}
void KSVSectionWebView::showImageByID(const std::string& id) {
    ORV_DCHECK_MAIN_THREAD();
    setAlpha(1, id);
}

// Points per CSS pixel: a view 320 points wide showing a body 640 pixels wide gives 0.5. An answer
// that is no number reads as 0 and gives 1, which avoids dividing by zero.
double KSVSectionWebView::webViewGetScale() {
    ORV_DCHECK_MAIN_THREAD();
    double width = std::atof(stringByEvaluatingJavaScriptFromString("document.body.clientWidth").c_str());
    return width > 0 ? frame().size.width / width : 1;
}

// Scales only and leaves the scroll offset alone, so a viewport rectangle stays relative to the
// viewport and a page rectangle to the page.
orv::Rect KSVSectionWebView::webViewCovertRect(const orv::Rect& rect) {
    ORV_DCHECK_MAIN_THREAD();
    double s = webViewGetScale();
    return orv::makeRect(rect.origin.x * s, rect.origin.y * s, rect.size.width * s, rect.size.height * s);
}

// Picks the numbers out and ignores all else, so both "{{1,2},{3,4}}" and the spaced form of js()
// are understood, even with text around them. Any count other than four gives a zero rectangle.
orv::Rect KSVSectionWebView::parseRect(const std::string& text) {
    static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
    std::vector<double> values;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        values.push_back(std::atof(it->str().c_str()));
    if (values.size() != 4) return orv::Rect{};
    return orv::makeRect(values[0], values[1], values[2], values[3]);
}

// Measures the element's first box relative to the viewport, so the result is in points without
// the scroll offset. The script's last expression is the text that comes back.
orv::Rect KSVSectionWebView::getElementRectById(const std::string& id) {
    ORV_DCHECK_MAIN_THREAD();
    std::string quoted = quotedForScript(id);
    std::string result = stringByEvaluatingJavaScriptFromString(
        "var range = document.createRange(); range.selectNode(document.getElementById('" + quoted +
        "'));var rect = range.getClientRects()[0];\"{{\"+rect.left+\",\"+rect.top+\"},{\"+rect.width+\",\"+rect.height+\"}}\"");
    return webViewCovertRect(parseRect(result));
}

// Takes a rectangle in page content coordinates and moves it into the view's: with the content
// scrolled to y = 450, a rectangle at y = 500 is taken from y = 50.
std::shared_ptr<orv::UIImage> KSVSectionWebView::saveImage(const orv::Rect& rect) {
    ORV_DCHECK_MAIN_THREAD();
    orv::Point offset = scrollView() ? scrollView()->contentOffset() : orv::Point{};
    return orv::views::saveImage(*this, orv::makeRect(rect.origin.x - offset.x, rect.origin.y - offset.y,
                                                      rect.size.width, rect.size.height));
}

std::shared_ptr<orv::UIImage> KSVSectionWebView::getFullHtmlImage() {
    ORV_DCHECK_MAIN_THREAD();
    orv::Size size = scrollView() ? scrollView()->contentSize() : bounds().size;
    return saveImage(orv::makeRect(0, 0, size.width, size.height));
}

// Returns the title that heads the text at the top edge and those that follow down to the bottom
// edge. titles_ must be sorted by offset, in the same scaled points as the scroll offset. With
// offsets 0, 300, 700 and 1500, a top of 350 and a height of 480, the titles at 300 and 700 are
// returned.
std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>> KSVSectionWebView::getVisibleTitle() const {
    ORV_DCHECK_MAIN_THREAD();
    double top = scrollView() ? scrollView()->contentOffset().y : 0;
    double bottom = top + bounds().size.height;
    std::vector<size_t> indices;
    bool started = false;
    for (size_t i = 0; i < titles_.size(); ++i) {
        if (!started) {
            if (titles_[i]->offset > top) {
                // The title before the first one below the top edge has scrolled out, but its
                // section still fills the top of the view.
                if (i > 0) indices.push_back(i - 1);
                indices.push_back(i);
                started = true;
            }
            continue;
        }
        if (titles_[i]->offset > bottom) break;
        indices.push_back(i);
    }
    std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>> visible;
    for (size_t i : indices) visible.push_back(titles_[i]);
    return visible;
}

// Needs jQuery's $ in the page. offset().top counts from the top of the document, so the scaled
// offsets can be compared with the scroll position.
std::optional<std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>>> KSVSectionWebView::getElementListByTagName(
    const std::string& selector) {
    ORV_DCHECK_MAIN_THREAD();
    std::string quoted = quotedForScript(selector);
    std::string result = stringByEvaluatingJavaScriptFromString(
        "var str = \"\"; $(\"" + quoted +
        "\").each(function(){str += $(this).text()+\" \"+$(this).offset().top + \" \"}); str");
    // No match gives no value rather than an empty list.
    if (result.empty()) return std::nullopt;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= result.size(); ++i)
        if (i == result.size() || result[i] == ' ') {
            pieces.push_back(result.substr(start, i - start));
            start = i + 1;
        }
    double scale = webViewGetScale();
    std::vector<std::shared_ptr<KSVSectionWebViewTitleItem>> items;
    // The script ends with a space, which leaves one empty last piece that finds no partner:
    // "Intro 120 Map 480 " gives two items, and with a scale of 0.5 their offsets are 60 and 240.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        auto item = std::make_shared<KSVSectionWebViewTitleItem>();
        item->title = pieces[i];
        item->offset = std::atof(pieces[i + 1].c_str()) * scale;
        items.push_back(item);
    }
    return items;
}

// Blank text and missing text both become no value, so the delegate has one case to handle for an
// absent part of a phone number.
KSVSectionWebView::Text KSVSectionWebView::trimString(const Text& text) {
    if (!text) return std::nullopt;
    const std::string_view kept = orv::trimmed(*text, " \t\r\n");
    if (kept.empty()) return std::nullopt;
    return std::string(kept);
}

// Defines KSVGetSelection, whose answer starts with a four-letter kind that KSVSectionWebViewShare
// cuts off. A selection within one text node gives "text" and the string; others give "rect" and a
// box in page coordinates. If the range starts and ends in the same element, the box is that of
// the whole element.
std::string KSVSectionWebView::js() {
    return R"(function KSVGetSelection(){var sel=window.getSelection();if(!sel||sel.rangeCount<1)return "";)"
           R"(var range=sel.getRangeAt(0);if(range.commonAncestorContainer.nodeName=="#text")return "text"+sel.toString();)"
           R"(var rect=range.getBoundingClientRect();if(range.startContainer==range.endContainer&&range.startContainer.getBoundingClientRect)rect=range.startContainer.getBoundingClientRect();)"
           R"(return "rect{ { "+(rect.left+window.pageXOffset)+", "+(rect.top+window.pageYOffset)+" } , { "+rect.width+" , "+rect.height+" } }";})";
}

// Unlike js(), gives the bounding box for selected text as well, since an error report needs a
// place and not the words.
std::string KSVSectionWebView::js2() {
    return R"(function KSVGetSelectionRange(){var sel=window.getSelection();if(!sel||sel.rangeCount<1)return "";)"
           R"(var rect=sel.getRangeAt(0).getBoundingClientRect();)"
           R"(return "rect{ { "+(rect.left+window.pageXOffset)+", "+(rect.top+window.pageYOffset)+" } , { "+rect.width+" , "+rect.height+" } }";})";
}

void KSVSectionWebView::copyMenuClick() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIPasteboard::generalPasteboard()->setString(
        stringByEvaluatingJavaScriptFromString("window.getSelection().toString()"));
    if (auto d = KSVDelegate()) d->KSVSectionViewCopyAction(*this);
}

void KSVSectionWebView::KSVSectionWebViewShare() {
    ORV_DCHECK_MAIN_THREAD();
    std::string result = stringByEvaluatingJavaScriptFromString("KSVGetSelection()");
    // A kind alone is four characters, so anything shorter than five carries no content to share.
    if (result.size() < 5) return;
    std::string kind = result.substr(0, 4);
    auto d = KSVDelegate();
    if (kind == "text") {
        if (d) d->KSVSectionView_didShareString(*this, result.substr(4));
    } else if (kind == "rect") {
        orv::Rect rect = webViewCovertRect(parseRect(result.substr(4)));
        // Cleared before the picture is taken, so the marks do not appear in it. The rectangle was
        // read first, while the selection still existed.
        deselectString();
        auto image = saveImage(rect);
        if (d) d->KSVSectionView_didShareImage(*this, image);
    }
}

void KSVSectionWebView::reportErrorClick() {
    ORV_DCHECK_MAIN_THREAD();
    orv::Rect rect = webViewCovertRect(parseRect(stringByEvaluatingJavaScriptFromString("KSVGetSelectionRange()")));
    // The script gives page coordinates; taking off the scroll offset makes the rectangle relative
    // to the view, which the delegate receives.
    orv::Point offset = scrollView() ? scrollView()->contentOffset() : orv::Point{};
    rect.origin.x -= offset.x;
    rect.origin.y -= offset.y;
    if (auto d = KSVDelegate()) d->KSVSectionView_didClickReportErrorRect(*this, rect);
}

std::optional<bool> KSVSectionWebView::webViewShouldStartLoadWithRequest(orv::UIWebView&,
                                                                         const orv::UIWebViewNavigation& navigation) {
    ORV_DCHECK_MAIN_THREAD();
    if (firstLoad_) {
        // Used up by the first navigation, so anything after it goes through the click test below.
        // Even a routed link returns false: the view stays on its page and the delegate decides
        // what opens.
        firstLoad_ = false;
        return true;
    }
    // Only a person's click is followed; the page cannot send the reader anywhere by script,
    // redirect or frame.
    if (navigation.navigationType == orv::UIWebViewNavigationType::LinkClicked && navigation.userGesture &&
        !navigation.fromApplication)
        routeLink(navigation.url);
    return false;
}

void KSVSectionWebView::routeLink(const std::string& url) {
    auto d = KSVDelegate();
    auto parsed = VXRUrl::URLWithString(url);
    if (parsed.scheme() != kScheme) {
        if (d) d->KSVSectionView_willOpenUnkonwUrl(*this, url);
        return;
    }
    auto pairs = KSVSectionQueryPairs(parsed.query().value_or(""));
    std::string host = orv::asciiLowercase(parsed.host());
    if (host == "tel") {
        if (d)
            d->KSVSectionView_willOpenTelWithCCode(*this, trimString(valueOf(pairs, "c_code")),
                                                   trimString(valueOf(pairs, "a_code")),
                                                   trimString(valueOf(pairs, "num")), trimString(valueOf(pairs, "ext")));
    } else if (host == "image") {
        std::string id = valueOf(pairs, "id");
        orv::Rect rect = getElementRectById(id);
        std::string pagePath = VXRUrl::URLWithString(request()).path();
        // Relative picture names start from the page's own folder. If the path cannot be decoded,
        // it is used as it stands.
        std::string folder = orv::parentDirectory(URLDecodeString(pagePath).value_or(pagePath));
        // The link's value is escaped as the page wrote it; a file name needs it decoded.
        std::string relative = valueOf(pairs, "url");
        // For the page "/g/12/index.html" the value "img%2Fa.png" gives "/g/12/img/a.png".
        std::string path = orv::joinPath(folder, URLDecodeString(relative).value_or(relative));
        // A picture of an installed guide is read from that guide's folder only.
        if (!confinedFolder_.empty() && !orv::isInside(confinedFolder_, path)) return;
        if (d) d->KSVSectionView_didOpenImage(*this, path, id, rect);
    } else if (host == "poi") {
        if (d) d->KSVSectionView_didOpenPOI(*this, valueOf(pairs, "poiid"));
    }
}

void KSVSectionWebView::webViewDidFinishLoad(orv::UIWebView&) {
    ORV_DCHECK_MAIN_THREAD();
    // Opens the way for selectAtPoint, and comes before the delegate is told, so that it finds the
    // page ready.
    state_ = 2;
    // The selection functions were defined in the document being replaced; the loaded page
    // gets them again.
    evaluateJavaScript(js(), {});
    evaluateJavaScript(js2(), {});
    if (auto d = KSVDelegate()) d->KSVSectionViewFinishLoad(*this);
}

// Leaves state_ as it is: after loadRequest that is 1, so a failed page offers no selection.
void KSVSectionWebView::webViewDidFailLoadWithError(orv::UIWebView&, const orv::ErrorPtr&) {
    ORV_DCHECK_MAIN_THREAD();
    if (auto d = KSVDelegate()) d->KSVSectionViewLoadFailed(*this);
}

}  // namespace orv::guides
