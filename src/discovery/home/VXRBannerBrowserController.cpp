/*
 * Shows one advertisement's page and supplies the browser with callbacks for usage events and
 * sharing. initWithItem hands over the URL to load and keeps the item; viewDidLoad then installs
 * the callbacks, which read the item when they run. They hold the controller weakly, because the
 * controller itself stores them and a strong hold would keep it alive for good.
 */
#include "discovery/home/VXRBannerBrowserController.h"

#include "platform/foundation/JsonValue.h"

#include "app/click/VXRClickHelper.h"
#include "platform/foundation/ThreadCheck.h"
#include "store/items/ContentItems.h"

namespace orv::discovery {

namespace {
// The product's account on the social networks, named at the end of every shared text.
constexpr const char* kSocialAccountMention = "@OrviantaApp家族";
}  // namespace

// The title stands between two # signs, the topic form of Chinese social networks: "Kyoto" gives
// "#Kyoto#", then a space and the URL.
std::string VXRBannerBrowserController::shareTextOf(const std::string& title, const std::string& url) {
    return "我刚在#OrviantaApp#看到这篇文章不错，旅行者必读，推荐给大家。 #" + title + "# " + url + " （分享自 " +
           kSocialAccountMention + "）";
}

std::shared_ptr<VXRBannerBrowserController> VXRBannerBrowserController::initWithItem(
    std::shared_ptr<store::AdsItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    // The block holds its own copy of the item, so a later setItem changes the events and share
    // texts but not the address loaded here. A null item completes with no URL.
    initWithBlockLoadUrl([item](UrlCompletion completion) {
        completion(item ? std::optional<std::string>(item->url()) : std::nullopt);
    });
    // The move must stay after the capture above; moved earlier, the block would capture a null
    // item.
    setItem(std::move(item));
    return std::static_pointer_cast<VXRBannerBrowserController>(shared_from_this());
}

void VXRBannerBrowserController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBrowserController::viewDidLoad();
    std::weak_ptr<VXRBannerBrowserController> weak =
        std::static_pointer_cast<VXRBannerBrowserController>(shared_from_this());
    // Turns a getter of AdsItem into a callback that reads the current item at call time. With the
    // controller or the item gone it yields an empty string, not nullopt, which is why the callers
    // below can dereference the result without a check.
    auto field = [weak](std::string (store::AdsItem::*get)() const) {
        return [weak, get]() -> std::optional<std::string> {
            auto self = weak.lock();
            return self && self->item_ ? ((*self->item_).*get)() : std::string();
        };
    };
    auto title = field(&store::AdsItem::title);
    auto link = field(&store::AdsItem::url);
    setBlockEventLoad([weak](VXRBaseBrowserController&, const std::string&) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_banner_browser_load_at_trigger(self->triggerPrevious(), self->item_);
    });
    setBlockEventClick([weak, link](VXRBaseBrowserController&, const std::string& toUrl) {
        auto self = weak.lock();
        if (!self) return;
        // The item's own URL is sent beside the browser's current URL and title, so the event
        // tells the advertisement from the page on screen.
        app::VXRClickHelper::event_banner_browser_click_at_trigger(self->triggerAtPoint(std::nullopt, self->item_),
                                                                  self->item_, *link(), self->getCurrentUrl(),
                                                                  self->getCurrentTitle(), toUrl);
    });
    setBlockEventShare([weak, link](VXRBrowserController&, int32_t type, int32_t state, const std::string& error) {
        auto self = weak.lock();
        if (!self) return;
        app::VXRClickHelper::event_banner_browser_share_at_trigger(self->triggerAtPoint(std::nullopt, self->item_),
                                                                  self->item_, type, state, error, *link(),
                                                                  self->getCurrentUrl(), self->getCurrentTitle());
    });
    setBlockShareText([title, link]() -> std::optional<std::string> { return shareTextOf(*title(), *link()); });
    setBlockShareTitle([title]() -> std::optional<std::string> { return "［Orvianta］" + *title(); });
    // The getter already has the callback's signature, so it is passed as it is.
    setBlockShareUrl(link);
    setBlockShareImageUrl(field(&store::AdsItem::img));
}

}  // namespace orv::discovery
