/*
 * Loads pictures from the web into image views and buttons and shows them, in some cases with a
 * fade. Each view keeps a load state as an associated value; a new load or a cancel raises its
 * generation, and a callback that finds another generation does nothing to the view. Loads that
 * failed for want of the network wait in one list for the process and are started again from
 * there. Callbacks hold views weakly, so a load doesn't keep its view alive. Fades put a temporary
 * overlay on the view, which is removed when the animation ends.
 */
#include "views/UIImageViewURLWithAnimation.h"

#include <cstdint>
#include <unordered_map>

#include "platform/net/HttpClient.h"

namespace orv::views {

namespace {

// The addresses serve as keys. Image views have separate ones for the single load and the array
// load, so that cancelling one leaves the other running.
const char kImageLoadKey = 0;
const char kArrayLoadKey = 0;
const char kButtonLoadKey = 0;

constexpr double kLoadFadeSeconds = 0.5;
constexpr double kButtonFadeSeconds = 0.3;
constexpr double kFadeinSeconds = 0.7;

// What a view or button keeps of its loads. `generation` grows with every load and every
// cancel: a report or a fade of an older generation is stale and changes nothing.
struct LoadState : orv::Object {
    uint64_t generation = 0;
    // Set while a load is under way; the load's report and a cancel both clear it.
    std::shared_ptr<orv::WebImageOperation> operation;
    // Weak because the view owns the overlay as its subview; kept here so that a cancel or another
    // fade can take it off early.
    std::weak_ptr<orv::UIView> fade;
    // The last load again, while it stands failed for want of the network.
    std::function<void()> retry;
};

// Loads that failed for want of the network (the service down, no connection): each is asked
// again when a transfer of the process succeeds again, or when its view moves into a window
// again, whichever comes first. A new load or a cancel of the view takes its place.
struct FailedLoad {
    // Both are weak: waiting in the list must not prolong the life of a view or its state.
    std::weak_ptr<orv::Object> view;
    std::weak_ptr<LoadState> state;
};
struct FailedLoads {
    // The raw pointer serves for lookup and comparison and is not followed. A view has at most one
    // entry, so a later failure replaces the earlier one.
    std::unordered_map<const orv::UIView*, FailedLoad> loads;
    // True from asking the client for a callback until that callback runs, so that many failures
    // share one request.
    bool waitingForASuccess = false;
    // The window hook is set once, with the first failure, and stays.
    bool hooked = false;
};
FailedLoads& failedLoads() {
    static auto* loads = new FailedLoads();
    return *loads;
}

// Other errors, those of other domains included, are not repeated by themselves.
bool failedForWantOfNetwork(const orv::ErrorPtr& error) {
    return error && error->domain == orv::kHttpClientErrorDomain &&
           (error->code == static_cast<int64_t>(orv::HttpErrorCode::ConnectionFailure) ||
            error->code == static_cast<int64_t>(orv::HttpErrorCode::TimedOut));
}

// Takes the entry out of the list before starting the load again, because the new load changes the
// list itself: it forgets the view's entry at the start and may add a new one if it fails at once.
// A view without an entry is ignored.
void retryFailedLoad(const orv::UIView* view) {
    auto& all = failedLoads().loads;
    auto found = all.find(view);
    if (found == all.end()) return;
    FailedLoad load = found->second;
    all.erase(found);
    auto alive = load.view.lock();
    auto state = load.state.lock();
    // The weak pointer, not the address, tells whether the view still lives. An entry whose view
    // or state is gone is simply dropped.
    if (!alive || alive.get() != static_cast<const orv::Object*>(view) || !state || !state->retry) return;
    // Moved to a local first: the repeated load clears state->retry through forgetFailedLoad,
    // which would otherwise destroy the function while it runs.
    auto retry = std::move(state->retry);
    state->retry = nullptr;
    retry();
}

void retryEveryFailedLoad() {
    // Cleared before the loop, so that a load failing again during it can ask for the next
    // success.
    failedLoads().waitingForASuccess = false;
    std::vector<const orv::UIView*> views;
    // The addresses are copied because each retry changes the map, which would break an iteration
    // over it. An entry that has gone by its turn is skipped by the lookup.
    for (const auto& [view, load] : failedLoads().loads) views.push_back(view);
    for (const auto* view : views) retryFailedLoad(view);
}

// Files the repeat of a failed load under its view and makes sure that both triggers, the window
// hook and the next successful transfer, are in place.
void rememberFailedLoad(orv::UIView& view, const std::shared_ptr<LoadState>& state, std::function<void()> retry) {
    FailedLoads& failed = failedLoads();
    state->retry = std::move(retry);
    failed.loads[&view] = FailedLoad{view.weak_from_this(), state};
    if (!failed.hooked) {
        failed.hooked = true;
        orv::UIView::setMovedIntoWindowHook([](orv::UIView& moved) {
            // The hook runs for views that never had a load too, so the empty list is tested
            // first.
            if (!failedLoads().loads.empty()) retryFailedLoad(&moved);
        });
    }
    if (!failed.waitingForASuccess) {
        failed.waitingForASuccess = true;
        orv::HttpClient::shared().whenATransferSucceeds(retryEveryFailedLoad);
    }
}

// Clears both places, the repeat in the state and the entry in the list, so that neither trigger
// can bring back a load that was replaced or cancelled.
void forgetFailedLoad(orv::UIView& view, LoadState& state) {
    state.retry = nullptr;
    failedLoads().loads.erase(&view);
}

// Like LoadState but with many loads at a time: one generation covers the whole batch, so a cancel
// makes all its reports stale together.
struct ArrayLoadState : orv::Object {
    uint64_t generation = 0;
    std::vector<std::shared_ptr<orv::WebImageOperation>> operations;
};

// Returns the state kept under the key and makes it on first use, so the result is not null. A key
// must be used with one State type throughout, since the lookup casts to that type.
template <class State>
std::shared_ptr<State> stateOf(orv::UIView& view, const char* key) {
    auto state = view.getAssociativeValue<State>(key);
    if (!state) {
        state = std::make_shared<State>();
        view.setRetainNonatomicProperty(state, key);
    }
    return state;
}

bool hasURL(const WebImageURL& url) { return url && !url->empty(); }

// Ends whatever the view has going: the load, a waiting repeat and a running fade. Harmless to
// call when there is nothing to cancel, as it then only raises the generation.
void cancelLoad(orv::UIView& view, const char* key) {
    auto state = stateOf<LoadState>(view, key);
    // Raised before the operation is cancelled, so that a report sent from within cancel() is
    // already stale.
    ++state->generation;
    forgetFailedLoad(view, *state);
    if (state->operation) state->operation->cancel();
    state->operation = nullptr;
    if (auto fade = state->fade.lock()) fade->removeFromSuperview();
    state->fade.reset();
}

// Fades the new picture in on an overlay above the old one, which stays visible beneath until the
// end. The image view receives the picture itself when the animation completes, if no load or
// cancel has come in between.
void fadeInOverlay(orv::UIImageView& view, const std::shared_ptr<orv::UIImage>& image,
                   const std::shared_ptr<LoadState>& state, uint64_t generation) {
    auto overlay = std::make_shared<orv::UIImageView>(view.bounds());
    overlay->setContentMode(view.contentMode());
    overlay->setImage(image);
    overlay->setAlpha(0);
    view.addSubview(overlay);
    state->fade = overlay;
    std::weak_ptr<orv::Object> weakView = view.weak_from_this();
    std::weak_ptr<orv::UIImageView> weakOverlay = overlay;
    // The first block runs during this call, so it may capture by reference; the completion runs
    // later and captures weak pointers and copies.
    orv::UIView::animateWithDuration(kLoadFadeSeconds, [&] { overlay->setAlpha(1); },
                                     [weakView, weakOverlay, state, generation, image](bool) {
                                         // The overlay goes in any case, even when the picture is
                                         // stale.
                                         if (auto o = weakOverlay.lock()) o->removeFromSuperview();
                                         auto v = std::static_pointer_cast<orv::UIImageView>(weakView.lock());
                                         // A later load owns the view now.
                                         if (!v || state->generation != generation) return;
                                         state->fade.reset();
                                         v->setImage(image);
                                     });
}

}  // namespace

// Builds the platform image from the picture's encoded data; no picture gives null, which callers
// treat as a failed load.
std::shared_ptr<orv::UIImage> uiImageOfWebImage(const std::shared_ptr<const orv::Image>& image) {
    return image ? orv::UIImage::imageWithData(image->data()) : nullptr;
}

// ---- UIImageView(URLWithAnimation) ----------------------------------------------------------

void setImageWithURL(orv::UIImageView& view, const WebImageURL& url) {
    // The shorter forms fill in what is missing, such as no placeholder or WebImageRetryFailed,
    // and end in the form with the progress argument, which does the work.
    setImageWithURL(view, url, nullptr, orv::WebImageRetryFailed, {}, {});
}
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder) {
    setImageWithURL(view, url, std::move(placeholder), orv::WebImageRetryFailed, {}, {});
}
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     orv::WebImageOptions options) {
    setImageWithURL(view, url, std::move(placeholder), options, {}, {});
}
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, WebImageCompleted completed) {
    setImageWithURL(view, url, nullptr, orv::WebImageRetryFailed, {}, std::move(completed));
}
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     WebImageCompleted completed) {
    setImageWithURL(view, url, std::move(placeholder), orv::WebImageRetryFailed, {}, std::move(completed));
}
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     orv::WebImageOptions options, WebImageCompleted completed) {
    setImageWithURL(view, url, std::move(placeholder), options, {}, std::move(completed));
}

void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     orv::WebImageOptions options, WebImageProgress, WebImageCompleted completed) {
    // Comes before the test of the address, so that an empty address also stops the old load and
    // leaves just the placeholder.
    cancelCurrentImageLoad(view);
    view.setImage(placeholder);
    if (!hasURL(url)) return;
    auto state = stateOf<LoadState>(view, &kImageLoadKey);
    // The cancel above has raised it already: a view's first load finds 1 and runs as generation
    // 2. The callback keeps this number to compare.
    const uint64_t generation = ++state->generation;
    std::weak_ptr<orv::Object> weakView = view.weak_from_this();
    // The same load again, the kit's list of failed addresses passed by.
    auto again = [weakView, url, placeholder, options, completed] {
        // The repeat may wait longer than the view lives, hence the weak pointer. It goes through
        // the whole function again, so it cancels, shows the placeholder and takes a new
        // generation like any other load.
        if (auto view = std::static_pointer_cast<orv::UIImageView>(weakView.lock()))
            setImageWithURL(*view, url, placeholder, options | orv::WebImageRetryFailed, {}, completed);
    };
    // The filter is this category's, called here so that it sees image-view loads only.
    auto operation = orv::WebImageManager::sharedManager().downloadWithURL(
        *url, options | orv::WebImageSkipCompletedFilter,
        [weakView, state, generation, completed, again](const std::shared_ptr<const orv::Image>& picture,
                                                        const std::string& address, const orv::ErrorPtr& error,
                                                        orv::ImageCacheType type, bool finished) {
            auto view = std::static_pointer_cast<orv::UIImageView>(weakView.lock());
            // Drops the report of a load that was replaced or cancelled; its completion block
            // isn't called either.
            if (!view || state->generation != generation) return;
            state->operation = nullptr;
            // Filed before the filter and the completion block run: if one of them starts another
            // load on this view, that load removes the entry again.
            if (!picture && failedForWantOfNetwork(error)) rememberFailedLoad(*view, state, again);
            // The kit's one filter (the image persistence list sets it there), called here and
            // not by the kit, so that it sees the loads of image views only. A copy: the filter
            // may replace itself while it runs.
            const orv::WebImageCompletion filter = orv::WebImageManager::webImageCompletedFilter();
            if (filter) filter(picture, address, error, type, finished);
            auto image = uiImageOfWebImage(picture);
            // Tested a second time because the filter may have started or cancelled a load on this
            // view. The picture is then not shown, though the completion block is still called.
            if (image && state->generation == generation) {
                // Only a picture that came from no cache fades in; a cached one appears at once.
                setImage(*view, image, type == orv::ImageCacheType::None);
                view->setNeedsLayout();
            }
            // Reports before the last one may change the picture but don't reach the caller.
            if (completed && finished) completed(image, error, type);
        });
    // The callback may run before downloadWithURL returns and start another load. The generation
    // then differs, and this older operation must not take the place of the newer one.
    if (state->generation == generation && !operation->isCancelled()) state->operation = std::move(operation);
}

void cancelCurrentImageLoad(orv::UIImageView& view) { cancelLoad(view, &kImageLoadKey); }

// Leaves the single load and its fade alone. The generation is raised first, so that reports sent
// while cancelling are ignored.
void cancelCurrentArrayLoad(orv::UIImageView& view) {
    auto state = stateOf<ArrayLoadState>(view, &kArrayLoadKey);
    ++state->generation;
    for (const auto& operation : state->operations) operation->cancel();
    state->operations.clear();
}

// Starts one load for each address and adds every picture to the view's animation as it comes in,
// so the frames stand in order of arrival. Images already in the animation stay in front of them.
void setAnimationImagesWithURLs(orv::UIImageView& view, const std::vector<std::string>& urls) {
    cancelCurrentArrayLoad(view);
    auto state = stateOf<ArrayLoadState>(view, &kArrayLoadKey);
    // Not raised again here: the cancel above has just done it, and all loads of the batch share
    // the number.
    const uint64_t generation = state->generation;
    std::weak_ptr<orv::Object> weakView = view.weak_from_this();
    for (const std::string& url : urls) {
        auto operation = orv::WebImageManager::sharedManager().downloadWithURL(
            url, orv::WebImageRetryFailed | orv::WebImageSkipCompletedFilter,
            [weakView, state, generation](const std::shared_ptr<const orv::Image>& picture, const std::string&,
                                          const orv::ErrorPtr&, orv::ImageCacheType, bool) {
                auto view = std::static_pointer_cast<orv::UIImageView>(weakView.lock());
                if (!view || state->generation != generation) return;
                // The animation is stopped while its list changes and started again afterwards,
                // also when this address gave no picture, so that one failure doesn't halt the
                // others.
                view->stopAnimating();
                if (auto image = uiImageOfWebImage(picture)) {
                    auto images = view->animationImages();
                    images.push_back(image);
                    view->setAnimationImages(std::move(images));
                    view->setNeedsLayout();
                }
                view->startAnimating();
            });
        // A report during the call may have begun another batch; the operation then doesn't belong
        // in its list.
        if (state->generation == generation) state->operations.push_back(std::move(operation));
    }
}

void setImage(orv::UIImageView& view, std::shared_ptr<orv::UIImage> image, bool animated) {
    if (!animated) {
        view.setImage(std::move(image));
        return;
    }
    auto state = stateOf<LoadState>(view, &kImageLoadKey);
    // Takes off the overlay of a fade still running, so that two don't lie on one another.
    if (auto fade = state->fade.lock()) fade->removeFromSuperview();
    fadeInOverlay(view, image, state, state->generation);
}

void setWebImageCompletedFilter(WebImageCompletedFilter filter) {
    // An empty filter is passed on as empty. Wrapped in the lambda below it would count as set,
    // and calling it would throw.
    if (!filter) {
        orv::WebImageManager::setWebImageCompletedFilter({});
        return;
    }
    orv::WebImageManager::setWebImageCompletedFilter(
        [filter](const std::shared_ptr<const orv::Image>& picture, const std::string& url, const orv::ErrorPtr& error,
                 orv::ImageCacheType type, bool finished) {
            // Converts the picture for the filter, which gets a null image when the load brought
            // none.
            filter(uiImageOfWebImage(picture), url, error, type, finished);
        });
}

// ---- UIButton(URLWithAnimation) -------------------------------------------------------------

namespace {

// The button's counterpart of the image view load, with the same generation test and the same
// repeat after a network failure. It sets the picture for one control state, as image or
// background, without a fade and without calling the filter.
void loadIntoButton(orv::UIButton& button, const WebImageURL& url, orv::UIControlState controlState,
                    std::shared_ptr<orv::UIImage> placeholder, orv::WebImageOptions options,
                    WebImageCompleted completed, bool background) {
    // A button has one load state for everything: a load for another control state or for the
    // background cancels the one before it.
    cancelCurrentImageLoad(button);
    if (background) button.setBackgroundImage(placeholder, controlState);
    else button.setImage(placeholder, controlState);
    if (!hasURL(url)) return;
    auto state = stateOf<LoadState>(button, &kButtonLoadKey);
    const uint64_t generation = ++state->generation;
    std::weak_ptr<orv::Object> weakButton = button.weak_from_this();
    auto again = [weakButton, url, controlState, placeholder, options, completed, background] {
        if (auto button = std::static_pointer_cast<orv::UIButton>(weakButton.lock()))
            loadIntoButton(*button, url, controlState, placeholder, options | orv::WebImageRetryFailed, completed,
                           background);
    };
    auto operation = orv::WebImageManager::sharedManager().downloadWithURL(
        *url, options | orv::WebImageSkipCompletedFilter,
        [weakButton, state, generation, controlState, completed, background, again](
            const std::shared_ptr<const orv::Image>& picture, const std::string&, const orv::ErrorPtr& error,
            orv::ImageCacheType type, bool finished) {
            auto button = std::static_pointer_cast<orv::UIButton>(weakButton.lock());
            if (!button || state->generation != generation) return;
            state->operation = nullptr;
            if (!picture && failedForWantOfNetwork(error)) rememberFailedLoad(*button, state, again);
            auto image = uiImageOfWebImage(picture);
            // Without a picture the placeholder stays.
            if (image) {
                if (background) button->setBackgroundImage(image, controlState);
                else button->setImage(image, controlState);
            }
            if (completed && finished) completed(image, error, type);
        });
    // As with image views, a newer load begun from within the callback keeps its own operation.
    if (state->generation == generation && !operation->isCancelled()) state->operation = std::move(operation);
}

}  // namespace

void setImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                     std::shared_ptr<orv::UIImage> placeholder, orv::WebImageOptions options,
                     WebImageCompleted completed) {
    loadIntoButton(button, url, state, std::move(placeholder), options, std::move(completed), false);
}
void setImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                     WebImageCompleted completed) {
    loadIntoButton(button, url, state, nullptr, orv::WebImageRetryFailed, std::move(completed), false);
}
void setBackgroundImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                               std::shared_ptr<orv::UIImage> placeholder, orv::WebImageOptions options,
                               WebImageCompleted completed) {
    loadIntoButton(button, url, state, std::move(placeholder), options, std::move(completed), true);
}
void setBackgroundImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                               WebImageCompleted completed) {
    loadIntoButton(button, url, state, nullptr, orv::WebImageRetryFailed, std::move(completed), true);
}

void cancelCurrentImageLoad(orv::UIButton& button) { cancelLoad(button, &kButtonLoadKey); }

// Gives the same picture to the normal, selected and highlighted states. Animated, it fades in on
// a second button of the same type laid over this one, and the three states change when the fade
// ends.
void setImage(orv::UIButton& button, std::shared_ptr<orv::UIImage> image, bool animated) {
    auto setAll = [](orv::UIButton& b, const std::shared_ptr<orv::UIImage>& i) {
        b.setImage(i, orv::UIControlStateNormal);
        b.setImage(i, orv::UIControlStateSelected);
        b.setImage(i, orv::UIControlStateHighlighted);
    };
    if (!animated) {
        setAll(button, image);
        return;
    }
    auto overlay = orv::UIButton::buttonWithType(button.buttonType());
    overlay->setFrame(orv::Rect{{0, 0}, button.frame().size});
    overlay->setImage(image, orv::UIControlStateNormal);
    overlay->setAlpha(0);
    button.addSubview(overlay);
    std::weak_ptr<orv::Object> weakButton = button.weak_from_this();
    std::weak_ptr<orv::UIButton> weakOverlay = overlay;
    orv::UIView::animateWithDuration(kButtonFadeSeconds, [&] { overlay->setAlpha(1); },
                                     [weakButton, weakOverlay, image, setAll](bool) {
                                         // The picture is set before the overlay goes, so that the
                                         // old one doesn't show for a moment between the two.
                                         if (auto b = std::static_pointer_cast<orv::UIButton>(weakButton.lock()))
                                             setAll(*b, image);
                                         if (auto o = weakOverlay.lock()) o->removeFromSuperview();
                                     });
}

// ---- UIImageView(Animation) -----------------------------------------------------------------

void setImageWithFadein(orv::UIImageView& view, std::shared_ptr<orv::UIImage> image) {
    // Compares the image objects, not their contents; setting the one already shown starts no
    // fade.
    if (view.image() == image) return;
    auto overlay = std::make_shared<orv::UIImageView>(orv::Rect{{0, 0}, view.frame().size});
    overlay->setBackgroundColor(orv::UIColor::clearColor());
    overlay->setAutoresizingMask(view.autoresizingMask());
    overlay->setContentMode(view.contentMode());
    std::weak_ptr<orv::Object> weakView = view.weak_from_this();
    std::weak_ptr<orv::UIImageView> weakOverlay = overlay;
    // With a picture in place, the old one moves to the overlay and fades out above the new one,
    // which the view holds from the start. A null image thus fades the old one away to nothing.
    if (view.image()) {
        overlay->setImage(view.image());
        view.addSubview(overlay);
        view.setImage(std::move(image));
        orv::UIView::animateWithDuration(kFadeinSeconds, [&] { overlay->setAlpha(0); }, [weakOverlay](bool) {
            if (auto o = weakOverlay.lock()) o->removeFromSuperview();
        });
        return;
    }
    // With no picture in place, the overlay carries the new one and fades in; the view gets it at
    // the end.
    overlay->setImage(image);
    overlay->setAlpha(0);
    view.addSubview(overlay);
    orv::UIView::animateWithDuration(kFadeinSeconds, [&] { overlay->setAlpha(1); }, [weakView, weakOverlay](bool) {
        auto o = weakOverlay.lock();
        // The picture is taken from the overlay, so it has to be read before the overlay is
        // removed.
        if (auto v = std::static_pointer_cast<orv::UIImageView>(weakView.lock()); v && o) v->setImage(o->image());
        if (o) o->removeFromSuperview();
    });
}

}  // namespace orv::views
