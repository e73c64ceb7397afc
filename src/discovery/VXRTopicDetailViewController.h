#pragma once
// The topic page: one editorial topic (ThemeItem) as the web page of its URL, in the browser
// with the topic's own usage events (the theme events, never the general browser's) and share
// texts (the topic's title, URL and picture, whatever page the person has moved on to). It is
// opened with the topic in hand, or by identifier under the registry's name "topic", in which
// case the topic is fetched on the first appearance (an answer without a topic, or none at all,
// puts up the retry with the words of the failure). Links to this same topic load in place.
//
// Thread-safety: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "discovery/VXRBrowserController.h"

namespace orv::store { class ThemeItem; }

namespace orv::discovery {

// What a topic page says when the service answers without the topic.
inline constexpr const char* kTopicNotFoundText = "没有找到这个专题";

class VXRTopicDetailViewController : public VXRBrowserController {
    ORV_CLASS(VXRTopicDetailViewController, VXRBrowserController)
public:
    // The title and picture are accepted and not used: the fetched topic brings its own.
    std::shared_ptr<VXRTopicDetailViewController> initWithTopicId(const Text& topicId, const Text& title,
                                                                  const Text& topicImg);
    std::shared_ptr<VXRTopicDetailViewController> initWithItem(std::shared_ptr<store::ThemeItem> item);

    void viewDidLoad() override;
    // The registry's item of this page: its identifier, or its topic's; none without either.
    std::shared_ptr<app::VXRControllerDataItem> controllerDataItem() const override;

    const std::string& itemId() const { return itemId_; }
    void setItemId(std::string id) { itemId_ = std::move(id); }
    const std::shared_ptr<store::ThemeItem>& item() const { return item_; }
    void setItem(std::shared_ptr<store::ThemeItem> item) { item_ = std::move(item); }

    static void registerScreen();

private:
    std::string itemId_;
    std::shared_ptr<store::ThemeItem> item_;
};

}  // namespace orv::discovery
