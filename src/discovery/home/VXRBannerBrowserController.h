#pragma once
// The web page of one banner advertisement: the browser with its share button, loading the
// advertisement's URL on the first appearance, with the banner's own usage events (load, link
// click, share) and share texts (its title, URL and picture). An advertisement without a URL
// loads nothing, and its load event is still recorded once.
//
// Thread-safety: main thread only.
#include <memory>

#include "discovery/VXRBrowserController.h"

namespace orv::store { class AdsItem; }

namespace orv::discovery {

class VXRBannerBrowserController : public VXRBrowserController {
    ORV_CLASS(VXRBannerBrowserController, VXRBrowserController)
public:
    std::shared_ptr<VXRBannerBrowserController> initWithItem(std::shared_ptr<store::AdsItem> item);
    void viewDidLoad() override;

    const std::shared_ptr<store::AdsItem>& item() const { return item_; }
    void setItem(std::shared_ptr<store::AdsItem> item) { item_ = std::move(item); }

    // "我刚在#OrviantaApp#看到这篇文章不错，旅行者必读，推荐给大家。 #T# U （分享自 @...）"
    static std::string shareTextOf(const std::string& title, const std::string& url);

private:
    std::shared_ptr<store::AdsItem> item_;
};

}  // namespace orv::discovery
