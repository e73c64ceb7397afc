/*
 * Builds bar button items and tab bar items and runs a button item's action, and keeps the left
 * and right items of a navigation item. Factories fill a fresh item before any bar can listen to
 * it. A navigation item holds one vector for each side, and the single-item getter and setter work
 * on that same vector: the getter reads its front, the setter replaces the whole side. The left
 * and right setters end in changed(), so a listening bar hears of the new list after it is in
 * place.
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIView.h"

namespace orv {

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithCustomView(std::shared_ptr<UIView> view) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithTitle(std::string title, UIBarButtonItemStyle style,
                                                                const WeakReference& target, Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->setTitle(std::move(title));
    item->style_ = style;
    item->setTarget(target, std::move(action));
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithImage(std::shared_ptr<UIImage> image,
                                                                UIBarButtonItemStyle style,
                                                                const WeakReference& target, Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->setImage(std::move(image));
    item->style_ = style;
    item->setTarget(target, std::move(action));
    return item;
}

void UIBarButtonItem::setTarget(const WeakReference& target, Action action) {
    ORV_DCHECK_MAIN_THREAD();
    target_ = target;
    // Noted at the time of setting, so that performAction can tell a target that has died since,
    // which silences the action, from one that was never given, which doesn't.
    hasTarget_ = target.originalObjectValue() != nullptr;
    action_ = std::move(action);
}

void UIBarButtonItem::performAction() {
    ORV_DCHECK_MAIN_THREAD();
    if (!action_ || !isEnabled()) return;
    if (hasTarget_ && !target_.isAlive()) return;
    // This pointer also keeps the item alive until the action returns, even if the action takes
    // the item out of its bar.
    auto self = std::static_pointer_cast<UIBarButtonItem>(shared_from_this());
    auto action = action_;  // the action may replace itself
    action(self);
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const {
    ORV_DCHECK_MAIN_THREAD();
    return left_.empty() ? nullptr : left_.front();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const {
    ORV_DCHECK_MAIN_THREAD();
    return right_.empty() ? nullptr : right_.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    ORV_DCHECK_MAIN_THREAD();
    left_.clear();
    if (item) left_.push_back(std::move(item));
    changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool) {
    ORV_DCHECK_MAIN_THREAD();
    right_.clear();
    if (item) right_.push_back(std::move(item));
    changed();
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    ORV_DCHECK_MAIN_THREAD();
    // Without nulls in the vector, a null from leftBarButtonItem() can only mean that the side is
    // empty.
    std::erase(items, nullptr);
    left_ = std::move(items);
    changed();
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    ORV_DCHECK_MAIN_THREAD();
    std::erase(items, nullptr);
    right_ = std::move(items);
    changed();
}

std::shared_ptr<UITabBarItem> UITabBarItem::initWithTitle(std::string title, std::shared_ptr<UIImage> image,
                                                          int32_t tag) {
    auto item = std::make_shared<UITabBarItem>();
    item->setTitle(std::move(title));
    item->setImage(std::move(image));
    item->setTag(tag);
    return item;
}

// Items made this way keep the default tag of 0.
std::shared_ptr<UITabBarItem> UITabBarItem::initWithTitle(std::string title, std::shared_ptr<UIImage> image,
                                                          std::shared_ptr<UIImage> selectedImage) {
    auto item = std::make_shared<UITabBarItem>();
    item->setTitle(std::move(title));
    item->setImage(std::move(image));
    item->selectedImage_ = std::move(selectedImage);
    return item;
}

}  // namespace orv
