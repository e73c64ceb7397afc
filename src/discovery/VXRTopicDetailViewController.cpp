/*
 * Finds the address of a topic's page, reports loads, clicks and shares, and gives the registry
 * the operations it needs to open the page. Both ways of opening install a block that the browser
 * base calls for the address; with an identifier that block fetches the topic first. The topic
 * held in item_ is the shared state: the blocks set when the view loads read it each time they
 * run, so they work the same before and after the fetch. Those blocks hold the page weakly, since
 * the page stores them and a strong reference would form a cycle.
 */
#include "discovery/VXRTopicDetailViewController.h"

#include "platform/foundation/JsonValue.h"

#include "app/VXRControllerManager.h"
#include "app/click/VXRClickHelper.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "store/items/ContentItems.h"
#include "store/models/ListModels.h"

namespace orv::discovery {

namespace {

const char kTopicTag[] = "VXRTopicDetailViewController";

}  // namespace

std::shared_ptr<VXRTopicDetailViewController> VXRTopicDetailViewController::initWithTopicId(const Text& topicId,
                                                                                            const Text&, const Text&) {
    ORV_DCHECK_MAIN_THREAD();
    initWithUrl(std::nullopt);
    itemId_ = topicId.value_or("");
    if (!itemId_.empty()) {
        std::weak_ptr<VXRTopicDetailViewController> weak =
            std::static_pointer_cast<VXRTopicDetailViewController>(shared_from_this());
        // The id is copied into the block, so a later setItemId changes what controllerDataItem
        // reports but not which topic is fetched.
        const std::string id = itemId_;
        setBlockLoadUrl([weak, id](UrlCompletion completion) {
            auto model = store::ListThemeModel::managedModelInstance();
            if (!model) return;
            // One id is asked for, so only the front of the answer is used. The completion travels
            // with the reply handler and is called once a topic is in hand.
            model->requestListByIds({id}, [weak, completion](const std::shared_ptr<sdk::KSVJson>&,
                                                             const std::optional<store::ItemArray>& items,
                                                             const orv::ErrorPtr& error) {
                // The reply can come after the page is gone; then it is dropped.
                auto self = weak.lock();
                if (!self) return;
                // Without a topic no address is delivered; the page says why, and its retry
                // button fetches the topic again.
                if (!items || items->empty()) {
                    self->showLoadFailure("", error ? views::failureTipOf(error) : kTopicNotFoundText);
                    return;
                }
                // The list holds items of a general type. One of another class casts to null and
                // is treated like a topic that was not found.
                auto topic = std::dynamic_pointer_cast<store::ThemeItem>(items->front());
                if (!topic) {
                    orv::logError(kTopicTag, "Error：返回的不是ThemeItem类型的数据！！");
                    self->showLoadFailure("", kTopicNotFoundText);
                    return;
                }
                // item_ is set before the address is delivered, because delivery can start the
                // load, and the event and share blocks read item_. In the other order a load event
                // could go out without its topic.
                self->item_ = topic;
                completion(topic->url());
            });
        });
    }
    return std::static_pointer_cast<VXRTopicDetailViewController>(shared_from_this());
}

std::shared_ptr<VXRTopicDetailViewController> VXRTopicDetailViewController::initWithItem(
    std::shared_ptr<store::ThemeItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    // The block keeps its own reference to the topic, so a later setItem changes the events and
    // share texts but not the address loaded. A null topic delivers no address.
    initWithBlockLoadUrl([item](UrlCompletion completion) {
        completion(item ? std::optional<std::string>(item->url()) : std::nullopt);
    });
    // Moved only after the block has copied the pointer; moving it earlier would leave the block
    // with null.
    item_ = std::move(item);
    return std::static_pointer_cast<VXRTopicDetailViewController>(shared_from_this());
}

void VXRTopicDetailViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    VXRBrowserController::viewDidLoad();
    std::weak_ptr<VXRTopicDetailViewController> weak =
        std::static_pointer_cast<VXRTopicDetailViewController>(shared_from_this());
    // What the share and the events say of the topic (empty until it is known).
    auto title = [weak] { auto s = weak.lock(); return s && s->item_ ? s->item_->title() : std::string(); };
    // Both helpers are copied into the blocks below and look the topic up at each call, so a topic
    // that arrives later is still found.
    auto link = [weak] { auto s = weak.lock(); return s && s->item_ ? s->item_->url() : std::string(); };
    setBlockEventLoad([weak](VXRBaseBrowserController&, const std::string&) {
        if (auto self = weak.lock())
            app::VXRClickHelper::event_theme_browser_load_at_trigger(self->triggerPrevious(), self->item_);
    });
    setBlockEventClick([weak, link](VXRBaseBrowserController&, const std::string& toUrl) {
        auto self = weak.lock();
        if (!self) return;
        // link() is the topic's own address and getCurrentUrl() that of the page now shown; they
        // differ once a link has been followed.
        app::VXRClickHelper::event_theme_browser_click_at_trigger(self->triggerAtPoint(std::nullopt, self->item_),
                                                                 self->item_, link(), self->getCurrentUrl(),
                                                                 self->getCurrentTitle(), toUrl);
    });
    setBlockEventShare([weak, link](VXRBrowserController&, int32_t type, int32_t state, const std::string& error) {
        auto self = weak.lock();
        if (!self) return;
        app::VXRClickHelper::event_theme_browser_share_at_trigger(self->triggerAtPoint(std::nullopt, nullptr),
                                                                 self->item_, type, state, error, link(),
                                                                 self->getCurrentUrl(), self->getCurrentTitle());
    });
    setBlockShareText([title, link]() -> std::optional<std::string> {
        // For a topic titled "A" at address "u" the middle reads "#A# u"; while no topic is known
        // it is just "##".
        return "我刚在#OrviantaApp#看到这篇文章不错，旅行者必读，推荐给大家。 #" + title() + "# " + link() +
               " （分享自 @OrviantaApp家族）";
    });
    setBlockShareTitle([title]() -> std::optional<std::string> { return "［Orvianta］" + title(); });
    setBlockShareUrl([link]() -> std::optional<std::string> { return link(); });
    setBlockShareImageUrl([weak]() -> std::optional<std::string> {
        auto self = weak.lock();
        // Without a picture of its own the topic is shared with a picture of the page.
        if (!self || !self->item_ || self->item_->img().empty()) return std::nullopt;
        return self->item_->img();
    });
}

std::shared_ptr<app::VXRControllerDataItem> VXRTopicDetailViewController::controllerDataItem() const {
    ORV_DCHECK_MAIN_THREAD();
    // The id given at opening wins: a page opened with "12" is recorded as "12" even after its
    // topic has arrived. A page opened with a topic falls back to the topic's id.
    const std::string id = !itemId_.empty() ? itemId_ : (item_ ? item_->id() : std::string());
    if (id.empty()) return nullptr;
    return app::VXRControllerManager::shareManager()->dataItemWithName(className(),
                                                                       std::vector<orv::Json>{orv::Json(id)});
}

// Must run before the registry is asked for this page. The operations are found by their text,
// which the compiler cannot check, so a renamed string breaks the lookup without a build error.
void VXRTopicDetailViewController::registerScreen() {
    orv::registerClass<VXRTopicDetailViewController>();
    orv::defineInstanceOperation<VXRTopicDetailViewController, app::VXRInitOperation>(
        "initWithTopicId:title:topicImg:",
        [](VXRTopicDetailViewController& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            // Arguments are read by position, in the order the operation's name gives them: 0 is
            // the id, 1 the title, 2 the picture.
            auto text = [&](size_t i) { return app::VXRInitArgumentText(args, i); };
            return self.initWithTopicId(text(0), text(1), text(2));
        });
    orv::defineInstanceOperation<VXRTopicDetailViewController, app::VXRControllerDataItemOperation>(
        "controllerDataItem", [](VXRTopicDetailViewController& self) { return self.controllerDataItem(); });
}

}  // namespace orv::discovery
