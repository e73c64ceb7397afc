/*
 * Shows one place on a scrolling page and keeps it current while its data arrives in pieces. The
 * place itself, item_, comes first from the cache and then from a request; setItem copies it into
 * the sections, and layoutViews stacks them from top to bottom. Comments, tickets, hotel prices
 * and the visitor count are fetched separately, and what needs the place is kept until item_
 * exists. Sections are made on the first layout that has a place, so a layout has to come before
 * the section views are filled. Callbacks hold the screen weakly, so an answer that comes after it
 * has closed changes nothing.
 */
#include "places/VXRPOIDetailViewController.h"

#include <limits>

#include "platform/foundation/JsonValue.h"

#include "app/AppFrameRegistration.h"
#include "app/VXRControllerManager.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "places/PlaceViews.h"
#include "places/VXRCommentViewController.h"
#include "places/VXRPOIHeadImage.h"
#include "places/VXRPOIHotelOrder.h"
#include "places/VXRPOIHotelPriceLoader.h"
#include "places/VXRPOIImageViewController.h"
#include "places/VXRPOITextSections.h"
#include "places/VXRPoiMapViewController.h"
#include "views/VXRTel.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/ui/FirstShown.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "sdk/engine/KSVHttpTask.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "store/db/CatalogDatabase.h"
#include "store/items/PoiItem.h"
#include "store/models/InstantModels.h"
#include "store/models/ListModels.h"
#include "store/models/UserFavoriteModels.h"
#include "views/UIViewAdditions.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRLoadingView.h"

namespace orv::places {

namespace {

constexpr const char* kInitialiser = "initWithPOIID:BookID:FromPage:";
constexpr uint32_t kVisitedTipRGB = 0xFBA025;

// One presenter serves all screens of this class. It is built on first use and stays empty until
// setSignInPresenter is called; buttonFavoriteClicked tests for that before calling it.
VXRPOIDetailViewController::SignInPresenter& signInPresenter() {
    static VXRPOIDetailViewController::SignInPresenter presenter;
    return presenter;
}

// The separator over the top edge of a section, following its width.
void addTopSeparator(orv::UIView& section) {
    section.addSubview(lineImageView(orv::makeRect(0, 0, section.bounds().size.width, 1), "line_bg"));
}

// Moves a section to the given height and also puts its x back to 0; the size is left alone, so
// callers size the section separately.
void setOriginY(orv::UIView& view, double y) {
    orv::Rect frame = view.frame();
    frame.origin = orv::makePoint(0, y);
    view.setFrame(frame);
}

// Numbers arrive as text. Zero and below give 0, because a direct cast would turn -1 into
// 18446744073709551615 and show it as a count.
uint64_t countOf(const std::string& text) {
    const int32_t value = orv::intValue(text);
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

}  // namespace

void VXRPOIDetailViewController::setSignInPresenter(SignInPresenter presenter) {
    signInPresenter() = std::move(presenter);
}

// Accepts one or more ASCII digits and nothing else: "" and "12a" and "-5" fail, "007" passes.
// Only the characters are tested, not the size of the number.
bool VXRPOIDetailViewController::isPlaceId(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The arguments are positional: 0 is the place id, 1 the book id, 2 the page the user came from.
// initWithPOIID packs them in the same order, so the two have to change together.
void VXRPOIDetailViewController::registerScreen() {
    orv::registerClass<VXRPOIDetailViewController>();
    // The frame's registered initialiser hands its arguments on to this operation.
    orv::defineInstanceOperation<VXRPOIDetailViewController, app::VXRInitOperation>(
        app::kVXRPlaceScreenInitialiser,
        [](VXRPOIDetailViewController& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            auto text = [&](size_t i) { return app::VXRInitArgumentText(args, i); };
            return self.keepArguments(text(0), text(1), text(2));
        });
}

VXRPOIDetailViewController::VXRPOIDetailViewController() = default;

// The observer is removed by raw pointer because self() needs a living owner, and none is left
// here. viewWillDisappear has usually removed it already, which observing_ tells. The scroll view
// is shared and may outlive the screen, so it must not keep a delegate.
VXRPOIDetailViewController::~VXRPOIDetailViewController() {
    if (observing_) store::ListPoiCommentsModel::removeDataObserver(this);
    if (scrollView_) scrollView_->setDelegate(std::weak_ptr<orv::UIScrollViewDelegate>());
}

// Sets no field itself: the arguments travel through the common initialiser and come back to
// keepArguments. An absent text becomes an empty Json value, so the later arguments keep their
// positions.
std::shared_ptr<VXRPOIDetailViewController> VXRPOIDetailViewController::initWithPOIID(const Text& poiID,
                                                                                    const Text& bookID,
                                                                                    const Text& fromPage) {
    ORV_DCHECK_MAIN_THREAD();
    auto json = [](const Text& text) { return text ? orv::Json(*text) : orv::Json(); };
    return app::VXRCallInitialiser(*this, kInitialiser, app::VXRInitArguments{json(poiID), json(bookID), json(fromPage)});
}

// Returns null before any field is written when the id is refused, so callers have to use the
// returned pointer and not the object they started from. The book id and the source page are
// stored unchecked.
std::shared_ptr<VXRPOIDetailViewController> VXRPOIDetailViewController::keepArguments(const Text& poiID,
                                                                                    const Text& bookID,
                                                                                    const Text& fromPage) {
    // The id arrives from links and push messages too: only a place id makes a screen.
    if (!poiID || !isPlaceId(*poiID)) return nullptr;
    poiID_ = poiID;
    bookID_ = bookID;
    fromPage_ = fromPage;
    app::setShowNavigationBar(*this, true);
    return self();
}

// Works only once a shared_ptr owns the screen, so it can be called neither from the constructor
// nor from the destructor.
std::shared_ptr<VXRPOIDetailViewController> VXRPOIDetailViewController::self() {
    return std::static_pointer_cast<VXRPOIDetailViewController>(shared_from_this());
}

std::weak_ptr<VXRPOIDetailViewController> VXRPOIDetailViewController::weakSelf() { return self(); }

// Takes item_ as it is at the moment of the call, which may still be null while the place loads.
std::shared_ptr<app::VXRClickTrigger> VXRPOIDetailViewController::trigger(const std::optional<std::string>& point) {
    return triggerAtPoint(point, item_);
}

// A null screen or a missing navigation context makes this do nothing. That lets callers pass the
// result of an initialiser straight in, although an initialiser may refuse its arguments and
// return null.
void VXRPOIDetailViewController::push(const std::shared_ptr<orv::UIViewController>& screen,
                                      const std::shared_ptr<app::VXRClickTrigger>& trigger) {
    auto nav = navigationContext();
    if (screen && nav) nav->pushViewControllerWithTrigger(trigger, screen, true);
}

void VXRPOIDetailViewController::openURL(const std::string& url, const std::shared_ptr<app::VXRClickTrigger>& trigger) {
    if (auto nav = navigationContext()) nav->pushViewControllerWithURL(url, trigger);
}

// ---- loading ----------------------------------------------------------------------------------

void VXRPOIDetailViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidLoad();
    const auto& root = view();
    root->setBackgroundColor(orv::UIColor::whiteColor());
    if (!scrollView_) {
        scrollView_ = std::make_shared<orv::UIScrollView>(root->bounds());
        scrollView_->setAlwaysBounceVertical(true);
        scrollView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
        scrollView_->setAccessibilityLabel("地点页面");
        // First in the view, so that its insets follow the navigation bar.
        root->insertSubview(scrollView_, 0);
    }
    // Without a place this only starts the spinner. loadItem may then put a cached copy on the
    // page within the same call, and loadComments follows; comments and place may arrive in either
    // order, since setComments waits for both.
    layoutViews();
    loadItem();
    loadComments();
    // The star follows the favourite places wherever they change (another screen of the same
    // place, a refresh, sign-out), except while this screen's own request runs.
    auto weak = weakSelf();
    store::UserPoiModel::defaultModel()->observeChanges(orv::WeakReference(self()), [weak] {
        auto screen = weak.lock();
        if (screen && !screen->favoriteRunning_) screen->update2RecentlyFavoriteStatus();
    });
}

void VXRPOIDetailViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillAppear(animated);
    // observing_ pairs each registration with one removal: a second appearance without a
    // disappearance between them does not register twice, and viewWillDisappear clears the flag so
    // that the next appearance registers again.
    if (!observing_) {
        store::ListPoiCommentsModel::addDataObserver(std::static_pointer_cast<sdk::KSVDataObserver>(self()));
        observing_ = true;
    }
}

void VXRPOIDetailViewController::viewWillDisappear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewWillDisappear(animated);
    stopLoading();
    if (observing_) store::ListPoiCommentsModel::removeDataObserver(this);
    observing_ = false;
    // The task stays recorded; its report is no longer heard.
    if (commentRefreshTask_) commentRefreshTask_->cancel();
}

void VXRPOIDetailViewController::viewDidAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRBaseViewController::viewDidAppear(animated);
    if (alreadyShowedLabelVisited_) return;
    auto weak = weakSelf();
    // The flag is tested again when the delay ends. If the screen appears twice within the second,
    // two calls are waiting; the first sets the flag in loadVisitedNumber and the second then does
    // nothing.
    orv::RunLoop::main().postDelayed(1.0, [weak] {
        auto screen = weak.lock();
        if (screen && !screen->alreadyShowedLabelVisited_) screen->loadVisitedNumber();
    });
}

// May be called repeatedly: a spinner that exists is reused and one that turns is left alone.
// stopLoading drops the view altogether, so the next start makes a new one, centred on the bounds
// of that moment.
void VXRPOIDetailViewController::statrLoading() {
    ORV_DCHECK_MAIN_THREAD();
    const auto& root = view();
    if (!loadingView_) {
        loadingView_ = views::VXRActivityIndicatorView::defaultActivityIndicatorView();
        root->addSubview(loadingView_);
        loadingView_->setCenter(orv::makePoint(root->bounds().size.width / 2, root->bounds().size.height / 2));
    }
    if (!loadingView_->isAnimating()) loadingView_->startAnimating();
}

void VXRPOIDetailViewController::stopLoading() {
    ORV_DCHECK_MAIN_THREAD();
    if (!loadingView_) return;
    if (loadingView_->isAnimating()) loadingView_->stopAnimating();
    loadingView_->removeFromSuperview();
    loadingView_.reset();
}

void VXRPOIDetailViewController::loadItem() {
    ORV_DCHECK_MAIN_THREAD();
    // The cached copy only bridges the wait, and the request goes out even when there is one. A
    // place already shown is not replaced from the cache when loading is tried again.
    if (!item_) {
        if (auto cached = store::CacheCenter::getPoiItem(poiID_)) setItem(cached);
    }
    if (!poiID_) return;
    auto weak = weakSelf();
    store::ListPoiModel::managedModelInstance()->requestListByIds(
        {*poiID_}, [weak](const auto&, const std::optional<store::ItemArray>& items, const orv::ErrorPtr& error) {
            auto screen = weak.lock();
            if (!screen) return;
            // One id was asked for, so the first entry is the answer. An absent list, an empty
            // list and an entry of another class all count as no place.
            auto place = items && !items->empty() ? std::dynamic_pointer_cast<store::PoiItem>(items->front()) : nullptr;
            if (!place) {
                // A copy shown asks for its tickets all the same: unasked, their section would
                // stay an empty space, neither loading nor offering to try again.
                if (screen->item_) screen->loadPoiProduct();
                // A copy already shown stays; without one the spinner would run for ever.
                if (!screen->item_) screen->showLoadFailure(error);
                return;
            }
            // The order matters: the layout inside setItem creates the ticket section when the
            // place has products, and loadPoiProduct returns at once while that section does not
            // exist.
            screen->setItem(place);
            screen->loadPoiProduct();
        });
}

// Reached only when there is no copy to show. With an error the button carries its tip; an answer
// that came without error but without a place gives the text for a place not found.
void VXRPOIDetailViewController::showLoadFailure(const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    stopLoading();
    const auto& root = view();
    if (!root) return;
    // The visitors' tip speaks of a place that is not there.
    if (labelVisited_) {
        labelVisited_->removeFromSuperview();
        labelVisited_.reset();
    }
    auto weak = weakSelf();
    views::addSubErrorButtonWithBlock(*root, [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        // The button goes first, because layoutViews takes its presence as a failure still showing
        // and would then not start the spinner for the new attempt.
        views::removeSubErrorButton(*screen->view());
        screen->layoutViews();
        screen->loadItem();
        // The comments failed with the place (their section did not exist yet to say so).
        if (!screen->commentRefreshTask_ && screen->commentItems_.empty()) screen->loadComments();
    }, error ? views::failureTipOf(error) : std::string(kPlaceNotFoundText));
    if (auto button = views::errReloadButton(*root)) button->setAccessibilityLabel("重新加载");
}

// The button itself is the record of the failure, so there is no flag that could disagree with the
// page. viewIfLoaded is used so that asking does not load the view.
bool VXRPOIDetailViewController::showsLoadFailure() const {
    ORV_DCHECK_MAIN_THREAD();
    const auto& root = viewIfLoaded();
    return root && views::errReloadButton(*root) != nullptr;
}

// Called twice in a normal opening, with the cached and then the fresh copy, and also able to take
// null, which brings the spinner back. It needs the scroll view from viewDidLoad, since without it
// layoutViews makes no sections and headImageView_ stays null.
void VXRPOIDetailViewController::setItem(std::shared_ptr<store::PoiItem> item) {
    ORV_DCHECK_MAIN_THREAD();
    // The visit is reported once for each place: a cached copy with id 12 reports it, and the
    // fresh copy with id 12 that follows does not. The test has to come before item_ is replaced.
    if (item && (!item_ || item_->id() != item->id()))
        app::VXRClickHelper::event_poi_at_trigger(triggerPrevious(), item);
    item_ = std::move(item);
    // On the first pass the loader does not exist yet and makeSections gives it the place instead.
    // Later passes reach it here, before the layout.
    if (hotelPriceLoader_) hotelPriceLoader_->setItem(item_);
    // Creates the sections that the lines below fill in. The second layoutViews further down is
    // needed as well, because the heights depend on the texts set in between.
    layoutViews();
    if (!item_) return;
    setTitle(item_->name());

    const auto& head = headImageView_;
    head->setImageUrl(item_->img());
    head->setAddrStr(item_->address());
    head->setCommentNumber(countOf(item_->num_comment()));
    head->setNoteNumber(countOf(item_->num_travelnote()));
    head->setRate(orv::floatValue(item_->rank()));
    auto weak = weakSelf();
    // Turns a method of this class into a block that holds the screen weakly; the head belongs to
    // the screen, and a strong hold would keep both alive for ever.
    auto action = [weak](void (VXRPOIDetailViewController::*method)()) -> VXRPOIHeadImage::Block {
        return [weak, method] {
            if (auto screen = weak.lock()) ((*screen).*method)();
        };
    };
    // Without an address the head gets an empty block, so there is no map to open; phones are
    // treated the same way. Comments always get a block, and openComments itself refuses when the
    // count is 0.
    head->setAddrClick(item_->address().empty() ? VXRPOIHeadImage::Block() : action(&VXRPOIDetailViewController::openMap));
    const auto phones = item_->phones_PhoneItem();
    head->setPhoneClick(phones && !phones->empty() ? action(&VXRPOIDetailViewController::openPhones) : VXRPOIHeadImage::Block());
    head->setCommentClick(action(&VXRPOIDetailViewController::openComments));

    despView_->setDesp(item_->description());
    recommendView_->setRecommendedString(item_->advantage());

    // Comments that came before the place were only stored, because setComments needs both; this
    // call brings them onto the page.
    setComments();
    layoutViews();
    update2RecentlyFavoriteStatus();
    if (pendingVisitedCount_) {
        // A copy is taken because showVisitedTip receives a reference, and the reset on the next
        // line destroys the stored text.
        const std::string count = *pendingVisitedCount_;
        pendingVisitedCount_.reset();
        showVisitedTip(count);
    }
}

// ---- layout -----------------------------------------------------------------------------------

void VXRPOIDetailViewController::makeSections(double width) {
    // Runs once, from the first layoutViews that has a place; a set headImageView_ marks the
    // sections as made. The blocks given to them hold the screen weakly, because the screen owns
    // the sections and a strong capture would close a cycle.
    auto weak = weakSelf();
    headImageView_ = std::make_shared<VXRPOIHeadImage>(orv::makeRect(0, 0, width, kHeadHeight));
    headImageView_->setHeadClick([weak] {
        if (auto screen = weak.lock()) screen->openPhotos();
    });
    auto headLine = lineImageView(orv::makeRect(0, headImageView_->frame().size.height, width, 1), "line_bg");
    // The line sits at y equal to the height of the head, just under its lower edge. The flexible
    // top margin keeps it there when the head changes height, and the flexible width makes it
    // follow a change of width.
    headLine->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleWidth);
    headImageView_->addSubview(headLine);

    recommendView_ = std::make_shared<VXRRecommendedView>(orv::Rect{});

    hotelView_ = std::make_shared<VXRPOIHotelOrder>(orv::makeRect(0, 0, width, 44));
    hotelView_->setStyle(1);
    addTopSeparator(*hotelView_);
    hotelPriceLoader_ = VXRPOIHotelPriceLoader::create(hotelView_);
    // The loader has to know its place before loadHotelPrice at the end of this method asks for
    // prices; setItem ran before the loader existed and could not tell it.
    hotelPriceLoader_->setItem(item_);
    hotelPriceLoader_->setLayoutPage([weak](bool animated) {
        auto screen = weak.lock();
        if (!screen) return;
        if (animated)
            screen->layoutViewsAnimated();
        else
            screen->layoutViews();
    });
    hotelPriceLoader_->setMakeTrigger(
        [weak](const std::optional<std::string>& point, std::shared_ptr<orv::Object> object) -> std::shared_ptr<app::VXRClickTrigger> {
            auto screen = weak.lock();
            return screen ? screen->triggerAtPoint(point, std::move(object)) : nullptr;
        });
    hotelPriceLoader_->setOpenURL([weak](const std::string& url, const std::shared_ptr<app::VXRClickTrigger>& trigger) {
        if (auto screen = weak.lock()) screen->openURL(url, trigger);
    });

    despView_ = std::make_shared<VXRPOIDescriptionView>(orv::makeRect(0, 0, width, 152));
    addTopSeparator(*despView_);
    // The switch and the new layout stand between begin and commit, so the description's new
    // height and the shift of the sections under it animate together.
    despView_->setClickShowAllBlock([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        orv::UIView::beginAnimations("");
        screen->despView_->setShowAll(!screen->despView_->showAll());
        screen->layoutViews();
        orv::UIView::commitAnimations();
    });

    commentView_ = std::make_shared<VXRPOICommentGroupView>(orv::makeRect(0, 0, width, 10));
    commentView_->setDelegate(std::static_pointer_cast<VXRPOICommentGroupViewDelegate>(self()));
    commentView_->sizeToFit();
    addTopSeparator(*commentView_);

    for (const std::shared_ptr<orv::UIView>& section :
         std::initializer_list<std::shared_ptr<orv::UIView>>{headImageView_, recommendView_, hotelView_, despView_, commentView_})
        scrollView_->addSubview(section);
    // Comes last so that a callback made during this very call already finds its blocks set and
    // the five sections in the page.
    hotelPriceLoader_->loadHotelPrice();
}

// The one place that positions sections; whatever changes a height has to call it afterwards.
// Without a place it only keeps the spinner turning, unless the failure button shows. Otherwise y
// grows by the height of each visible section: with a head of 200, reasons of 30 and a description
// of 152, comments start at 382, and if they are 100 high the content height is 382 + 100 + 8 =
// 490.
void VXRPOIDetailViewController::layoutViews() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) {
        if (!showsLoadFailure()) statrLoading();
        return;
    }
    stopLoading();
    if (const auto& root = viewIfLoaded()) views::removeSubErrorButton(*root);
    if (!scrollView_) return;
    const double width = view()->bounds().size.width;
    if (!headImageView_) makeSections(width);
    double y = 0;

    setOriginY(*headImageView_, 0);
    y += headImageView_->frame().size.height;

    // The height limit is lifted so that the text is measured at its natural height for this
    // width.
    const orv::Size reason = recommendView_->sizeThatFits(orv::makeSize(width, std::numeric_limits<double>::max()));
    recommendView_->setFrame(orv::makeRect(0, y, reason.width, reason.height));
    y += reason.height;

    // Needs a place of type 2 that also takes reservations. When hidden, the section adds nothing
    // to y and the ones below close up.
    if (item_->reservation() && item_->poiType() == 2) {
        hotelView_->sizeToFit();
        hotelView_->setHidden(false);
        setOriginY(*hotelView_, y);
        y += hotelView_->frame().size.height;
    } else {
        hotelView_->setHidden(true);
    }

    despView_->sizeToFit();
    setOriginY(*despView_, y);
    y += despView_->frame().size.height;

    if (item_->has_product() == "1") {
        // Made only once a place has products and then kept. loadPoiProduct uses its existence as
        // the sign that tickets are worth asking for.
        if (!ticketView_) {
            ticketView_ = std::make_shared<VXRTicketView>(orv::makeRect(0, y, width, 40));
            ticketView_->setDelegate(std::static_pointer_cast<VXRTicketViewDelegate>(self()));
            scrollView_->addSubview(ticketView_);
        }
        ticketView_->sizeToFit();
        ticketView_->setHidden(false);
        setOriginY(*ticketView_, y);
        y += ticketView_->frame().size.height;
    } else if (ticketView_) {
        // Not counted, so hidden: left in place it would cover the sections under it.
        ticketView_->setHidden(true);
    }

    const bool hotel = item_->poiType() == 2;
    // Made for a place of type 2 even when it lists no facilities; the branch at the end then
    // hides it, so an empty list leaves no gap.
    if (hotel && !hotelDevice_) {
        hotelDevice_ = std::make_shared<VXRHotelFacilitieView>(orv::makeRect(0, 0, width, 136));
        addTopSeparator(*hotelDevice_);
        scrollView_->addSubview(hotelDevice_);
    }
    const auto facilities = item_->hotel_facilities_HotelFacilitieItem();
    if (hotel && facilities && !facilities->empty()) {
        // The items go in before the height is read. No sizeToFit is called here, so y grows by
        // whatever height the frame holds after setItems.
        hotelDevice_->setItems(*facilities);
        hotelDevice_->setHidden(false);
        setOriginY(*hotelDevice_, y);
        y += hotelDevice_->frame().size.height;
    } else if (hotelDevice_) {
        hotelDevice_->setHidden(true);
    }

    setOriginY(*commentView_, y);
    commentView_->sizeToFit();
    y += commentView_->frame().size.height;

    scrollView_->setContentSize(orv::makeSize(width, y + 8));
}

void VXRPOIDetailViewController::layoutViewsAnimated() {
    orv::UIView::beginAnimations("");
    layoutViews();
    orv::UIView::commitAnimations();
}

// ---- comments ---------------------------------------------------------------------------------

void VXRPOIDetailViewController::setCommentItems(Items items) {
    ORV_DCHECK_MAIN_THREAD();
    commentItems_ = std::move(items);
    // Tells an answer without comments apart from no answer yet: an empty list is still passed on
    // to the section, while before any answer the section is left as it was made.
    hasCommentItems_ = true;
    setComments();
}

void VXRPOIDetailViewController::setComments() {
    ORV_DCHECK_MAIN_THREAD();
    // Called both when comments arrive and when the place is set. Whichever comes first stops
    // here, and the later one does the work.
    if (!hasCommentItems_ || !item_ || !commentView_) return;
    commentView_->setCommentItems(commentItems_, countOf(item_->num_comment()));
    commentView_->lblCount()->setText("共" + item_->num_comment() + "条评价");
    auto weak = weakSelf();
    // item_ is read when the button is tapped, so the list opens with the newest copy of the place
    // and not the one present when the block was set.
    commentView_->setClickShowMoreBlock([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        auto comments = std::make_shared<VXRCommentViewController>()->initWithItem(screen->item_);
        screen->push(comments, screen->trigger(std::string("查看全部评论")));
    });
    commentView_->setOnClickNote([weak](const std::string& noteId) {
        auto screen = weak.lock();
        if (!screen) return;
        // The note screen is created by its registered name, so this code does not depend on its
        // class; if no such class is registered the result is null and the tap does nothing.
        auto note = orv::ClassRegistry::create<app::VXRBaseViewController>("VXRTravelNoteBrowserController");
        if (!note) return;
        screen->push(app::VXRCallInitialiser(*note, "initWithId:", app::VXRInitArguments{orv::Json(noteId)}),
                     screen->trigger(std::string("POI评论")));
    });
    orv::UIView::animateWithDuration(0.2, [weak] {
        if (auto screen = weak.lock()) screen->layoutViews();
    });
}

void VXRPOIDetailViewController::loadComments() {
    ORV_DCHECK_MAIN_THREAD();
    auto model = store::ListPoiCommentsModel::managedModelInstance();
    const auto held = model->listModelItemForDataId(model->dataIdOfPoiId(poiID_));
    // Comments already held are shown at once while the refresh runs. An empty holding is not
    // passed on, since that would mark the comments as answered before they are.
    if (!held.empty()) setCommentItems(store::itemsOfClass<store::PoiCommentItem>(held));
    // The answer comes to requestFinishedForTask through the observer and not through a callback
    // here, so the task is kept to recognise it. A null task means that no comment request is
    // waiting for its answer.
    commentRefreshTask_ = model->requestRefresh(model->argParamsOfPoiId(poiID_));
}

void VXRPOIDetailViewController::requestFinishedForTask(const std::shared_ptr<sdk::KSVHttpTask>& task,
                                                        const std::shared_ptr<sdk::KSVDataModel>&, const std::string&,
                                                        int32_t, const sdk::KSVItemArray& itemArray, bool,
                                                        const orv::ErrorPtr& error) {
    ORV_DCHECK_MAIN_THREAD();
    // The observer is registered for the whole model class, so requests for other places are
    // reported here too. Only the task this screen started may change its comments.
    if (!task || !commentRefreshTask_ || !commentRefreshTask_->isEqual(*task)) return;
    commentRefreshTask_.reset();
    if (error) {
        // Before the place is shown there is no section to carry the message. On a failed refresh
        // commentItems_ is left as it was, so comments shown earlier are not lost.
        if (!commentView_) return;
        auto weak = weakSelf();
        commentView_->setLoadfail(true, views::failureTipOf(error, VXRPOICommentGroupView::kRefreshText));
        commentView_->setClickRefresh([weak] {
            auto screen = weak.lock();
            if (!screen) return;
            // The failure state is cleared before the new request, so the section does not go on
            // offering a retry while one runs.
            screen->commentView_->setLoadfail(false);
            screen->loadComments();
            screen->layoutViews();
        });
        layoutViews();
        return;
    }
    Items comments;
    // Entries of another class fail the cast and are left out, so the section receives comments
    // only.
    for (const auto& object : itemArray)
        if (auto comment = std::dynamic_pointer_cast<store::PoiCommentItem>(object)) comments.push_back(comment);
    setCommentItems(std::move(comments));
}

void VXRPOIDetailViewController::VXRPOICommentViewDidClickImageView(VXRPOICommentView& view,
                                                                    const std::shared_ptr<orv::UIImageView>&,
                                                                    const std::string& originImage, uint64_t index) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRClickHelper::event_open_poi_comment_image_at_trigger(trigger(), item_, view.item(), originImage,
                                                                 static_cast<int32_t>(index));
}

// ---- visitors ---------------------------------------------------------------------------------

void VXRPOIDetailViewController::loadVisitedNumber() {
    ORV_DCHECK_MAIN_THREAD();
    // Set before the request and not after the answer, so a request that fails is not repeated
    // when the screen appears again.
    alreadyShowedLabelVisited_ = true;
    if (!poiID_) return;
    auto weak = weakSelf();
    store::InstantPoiModel::requestPoiViewedById(
        *poiID_, [weak](const auto&, const std::optional<std::string>& total, const orv::ErrorPtr& error) {
            auto screen = weak.lock();
            // An error, an absent or empty total and a total that reads as 0 all end without a
            // tip, so it never announces zero visitors.
            if (!screen || error || !total || total->empty() || orv::intValue(*total) == 0) return;
            // Only over a place that shows: not over the spinner nor over a failure.
            if (!screen->item_) {
                screen->pendingVisitedCount_ = *total;
                return;
            }
            screen->showVisitedTip(*total);
        });
}

void VXRPOIDetailViewController::showVisitedTip(const std::string& count) {
    // A tip still on the page is taken off at once, so two never lie over each other.
    if (labelVisited_) labelVisited_->removeFromSuperview();
    labelVisited_ = std::make_shared<orv::UILabel>(orv::makeRect(20, 76, 279, 38));
    labelVisited_->setBackgroundColor(rgb(kVisitedTipRGB));
    labelVisited_->setText("刚刚有" + count + "位Kesties也浏览了这里");
    labelVisited_->setFont(orv::UIFont::systemFontOfSize(15));
    labelVisited_->setTextColor(orv::UIColor::whiteColor());
    labelVisited_->setTextAlignment(orv::NSTextAlignment::Center);
    const auto& layer = labelVisited_->layer();
    layer->setCornerRadius(4);
    layer->setShadowOffset(orv::makeSize(0, 1));
    layer->setShadowColor(orv::UIColor::lightGrayColor());
    labelVisited_->setAlpha(0);
    // Over the page, not in it: the tip stays put while the page scrolls.
    view()->addSubview(labelVisited_);
    // The animation blocks hold the label weakly, so a tip removed early, for instance by a load
    // failure, is not kept alive until its time is up.
    std::weak_ptr<orv::UILabel> shown = labelVisited_;
    auto weak = weakSelf();
    // It fades in, and counts its time, from the first frame that shows it.
    orv::FirstShown::whenShown(labelVisited_, [weak, shown] {
        orv::UIView::animateWithDuration(
            0.5,
            [shown] {
                if (auto label = shown.lock()) label->setAlpha(1);
            },
            [weak, shown](bool) {
                orv::RunLoop::main().postDelayed(kVisitedTipSeconds, [weak, shown] {
                    auto screen = weak.lock();
                    // The timer may only remove the tip it was started for. If another has
                    // replaced it, the pointers differ and the new one keeps its full time. The
                    // test for null comes first because a missing tip and an expired label would
                    // compare as equal.
                    if (screen && screen->labelVisited_ && screen->labelVisited_ == shown.lock())
                        screen->removeLabelVisited();
                });
            });
    });
}

void VXRPOIDetailViewController::removeLabelVisited() {
    ORV_DCHECK_MAIN_THREAD();
    // Both blocks hold the label strongly, so it lives until the fade has ended. labelVisited_ is
    // cleared only if it is still this label, because a new tip may have taken its place during
    // the half second.
    auto label = labelVisited_;
    if (!label) return;
    auto weak = weakSelf();
    orv::UIView::animateWithDuration(
        0.5, [label] { label->setAlpha(0); },
        [weak, label](bool) {
            label->removeFromSuperview();
            auto screen = weak.lock();
            if (screen && screen->labelVisited_ == label) screen->labelVisited_.reset();
        });
}

// ---- hotel prices and tickets -----------------------------------------------------------------

void VXRPOIDetailViewController::loadHotelPrice() {
    ORV_DCHECK_MAIN_THREAD();
    if (hotelPriceLoader_) hotelPriceLoader_->loadHotelPrice();
}

void VXRPOIDetailViewController::loadPoiProduct() {
    ORV_DCHECK_MAIN_THREAD();
    // Without a ticket section the place offers no products, and no request is made.
    if (!ticketView_ || !poiID_) return;
    ticketView_->setLoading();
    auto weak = weakSelf();
    store::InstantPoiModel::requestPoiProductListById(
        *poiID_, [weak](const auto&, const std::optional<store::ItemArray>& items, const orv::ErrorPtr& error) {
            auto screen = weak.lock();
            if (!screen || !screen->ticketView_) return;
            if (error) {
                // A retry runs this whole method again, so the section goes back to its loading
                // state before the new request.
                screen->ticketView_->setError([weak] {
                    if (auto again = weak.lock()) again->loadPoiProduct();
                }, views::failureTipOf(error));
            } else {
                // An answer with neither an error nor a list is treated as an empty list, which
                // also ends the loading state.
                screen->ticketView_->setItems(
                    store::itemsOfClass<store::PoiProductItem>(items.value_or(store::ItemArray{})));
            }
            screen->layoutViews();
        });
    // Gives the section room for its loading state now; the answer lays the page out again, since
    // the list or the error text may need another height.
    layoutViews();
}

void VXRPOIDetailViewController::VXRTicketViewDidSelectSection(VXRTicketView& view, uint64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIView::beginAnimations("");
    // At most one section is expanded: with 2 open, a tap on 2 folds it, and a tap on 0 makes 0
    // the expanded one. The layout follows inside the animation, because the height of the list
    // changes with it.
    if (view.expandIndex() != section)
        view.setExpandIndex(section);
    else
        view.foldChild();
    layoutViews();
    orv::UIView::commitAnimations();
}

void VXRPOIDetailViewController::VXRTicketViewDidSelectIndex(VXRTicketView& view, const orv::NSIndexPath& indexPath) {
    ORV_DCHECK_MAIN_THREAD();
    // A stale or stray path (the list replaced while a row was tapped) opens nothing.
    const auto& products = view.items();
    if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= products.size()) return;
    // The section picks the product and the row its supplier: section 1, row 0 is the first
    // supplier of the second product.
    const auto& product = products[static_cast<size_t>(indexPath.section)];
    const auto suppliers = product ? product->suppliers_PoiProductSupplierItem() : std::nullopt;
    if (!suppliers || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= suppliers->size()) return;
    const auto& supplier = (*suppliers)[static_cast<size_t>(indexPath.row)];
    if (!supplier) return;
    // One trigger serves both the opened page and the click event, so the two can be traced to the
    // same tap.
    auto clickTrigger = trigger(std::string("POI商品"));
    openURL(supplier->url(), clickTrigger);
    app::VXRClickHelper::event_poi_product_click_at_trigger(clickTrigger, item_, product, supplier);
}

// ---- favourite --------------------------------------------------------------------------------

void VXRPOIDetailViewController::updateFavoriteStatus(int32_t status) {
    ORV_DCHECK_MAIN_THREAD();
    // Worked out first on each call, so a change to yes, no or no place at all also ends the
    // running state. While it is set, the observer from viewDidLoad leaves the button alone and
    // the spinner stays.
    favoriteRunning_ = item_ && status == kVXRPoiFavoriteRunning;
    const auto& navItem = navigationItem();
    if (!item_) {
        navItem->setRightBarButtonItem(nullptr);
        return;
    }
    if (status == kVXRPoiFavoriteNo || status == kVXRPoiFavoriteYes) {
        // A new button is made for each state, so nothing of the earlier picture, label or spinner
        // has to be undone.
        auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
        button->setFrame(orv::makeRect(0, 0, 36, 36));
        button->setImage(orv::UIImage::imageNamed(status == kVXRPoiFavoriteYes ? "travelnote_favorite_true"
                                                                                : "travelnote_favorite_false"),
                         orv::UIControlStateNormal);
        button->setAccessibilityLabel(status == kVXRPoiFavoriteYes ? "已收藏" : "收藏");
        auto weak = weakSelf();
        // No target object is given; the handler finds the screen through its own weak pointer,
        // because the screen reaches the button through its navigation item.
        button->addTarget(orv::WeakReference(),
                          [weak](const std::shared_ptr<orv::UIControl>&, orv::UIControlEvents) {
                              if (auto screen = weak.lock()) screen->buttonFavoriteClicked();
                          },
                          orv::UIControlEventTouchUpInside);
        navItem->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(button));
    } else if (status == kVXRPoiFavoriteRunning) {
        auto spinner = std::make_shared<orv::UIActivityIndicatorView>(orv::UIActivityIndicatorViewStyle::Gray);
        spinner->startAnimating();
        navItem->setRightBarButtonItem(orv::UIBarButtonItem::initWithCustomView(spinner));
    } else {
        navItem->setRightBarButtonItem(nullptr);
    }
}

// Reads the state from the model and not from what was last requested, so after a failed request
// the star goes back to what the model holds.
void VXRPOIDetailViewController::update2RecentlyFavoriteStatus() {
    ORV_DCHECK_MAIN_THREAD();
    const bool favourite = item_ && store::UserPoiModel::defaultModel()->isFavorite(item_->id());
    updateFavoriteStatus(favourite ? kVXRPoiFavoriteYes : kVXRPoiFavoriteNo);
}

void VXRPOIDetailViewController::buttonFavoriteClicked() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    if (sdk::KSVSdkEnvironment::sharedInstance()->hasLogin()) {
        favoriteItem();
        return;
    }
    if (!signInPresenter()) return;  // no sign-in screens in this build: as if closed
    auto weak = weakSelf();
    // When the sign-in screens are closed without signing in, the place stays as it was and the
    // star remains.
    signInPresenter()(trigger(), [weak](bool signedIn) {
        if (!signedIn) return;
        // The sign-in screens are still leaving; the request waits until they have gone. The
        // tap was on the empty star of a signed-out page: it asked to add, also when the
        // account's favourites, fetched by the sign-in meanwhile, already hold the place.
        orv::RunLoop::main().postDelayed(0.5, [weak] {
            if (auto screen = weak.lock()) screen->favoriteItem(true);
        });
    });
}

// Turns the current state round, for a tap by a signed-in user. The overload with a direction is
// for callers that already know what was asked, such as the continuation after sign-in.
void VXRPOIDetailViewController::favoriteItem() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    favoriteItem(!store::UserPoiModel::defaultModel()->isFavorite(item_->id()));
}

void VXRPOIDetailViewController::favoriteItem(bool add) {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    auto model = store::UserPoiModel::defaultModel();
    // The spinner replaces the star before the request starts, so a second tap cannot send another
    // one. The block below puts the star back on success and on failure alike.
    updateFavoriteStatus(kVXRPoiFavoriteRunning);
    const bool removing = !add;
    // Reports the tap and its direction, "0" for removing and "1" for adding, before the outcome
    // is known; a failed request is therefore reported too.
    app::VXRClickHelper::event_favorite_poi_at_trigger(trigger(), item_, removing ? "0" : "1");
    auto weak = weakSelf();
    // The direction is captured with the block, because by the time the answer comes the model may
    // already show the new state and could not tell which text fits.
    auto done = [weak, removing](bool success, const orv::ErrorPtr& error) {
        auto screen = weak.lock();
        if (!screen) return;
        const std::string tip =
            success ? (removing ? "已取消收藏" : "收藏成功")
                    : views::failureTipOf(error, removing ? views::kRemoveFavoriteFailedTip : views::kAddFavoriteFailedTip);
        const orv::Rect frame = screen->view()->frame();
        views::showTip(*screen->view(), tip, orv::makeSize(160, 44), true, 0.5, 12,
                       orv::makePoint(frame.size.width / 2, frame.size.height / 2));
        screen->update2RecentlyFavoriteStatus();
    };
    if (removing)
        model->requestRemove(item_, done);
    else
        model->requestAdd(item_, done);
}

// ---- head actions -----------------------------------------------------------------------------

void VXRPOIDetailViewController::openPhotos() {
    ORV_DCHECK_MAIN_THREAD();
    // The head's tap block is set for each place, so a place without photos is turned away here: a
    // count of 0 or below opens nothing.
    if (!item_ || orv::intValue(item_->num_photo()) < 1 || !poiID_) return;
    push(std::make_shared<VXRPOIImageViewController>()->initWithPOIID(*poiID_), trigger());
}

void VXRPOIDetailViewController::openMap() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    auto clickTrigger = trigger();
    push(std::make_shared<VXRPoiMapViewController>()->initWithPoiItem(item_), clickTrigger);
    app::VXRClickHelper::event_open_poi_map_at_trigger(clickTrigger, item_);
}

void VXRPOIDetailViewController::openPhones() {
    ORV_DCHECK_MAIN_THREAD();
    if (!item_) return;
    std::vector<std::shared_ptr<VXRTel>> tels;
    // An absent list becomes an empty one, and null entries are skipped so that no number is built
    // from a missing phone.
    for (const auto& phone : item_->phones_PhoneItem().value_or(store::PoiItem::List<store::PhoneItem>::value_type{}))
        if (phone) tels.push_back(VXRTel::initWithCCode(phone->c_code(), phone->a_code(), phone->num(), phone->ext()));
    auto weak = weakSelf();
    // The block only reports which number was picked; it opens nothing itself, and it stays silent
    // when it is called without a number.
    VXRTelCenter::openTels(tels, [weak](const std::shared_ptr<VXRTel>& tel) {
        auto screen = weak.lock();
        if (!screen || !tel) return;
        app::VXRClickHelper::event_open_poi_phone_at_trigger(screen->trigger(), screen->item_, tel->cCode(),
                                                             tel->aCode(), tel->number(), tel->ext());
    });
}

void VXRPOIDetailViewController::openComments() {
    ORV_DCHECK_MAIN_THREAD();
    // Uses the count setItem put into the head, so the tap agrees with the number shown there: at
    // 0 there is no list to open.
    if (!item_ || !headImageView_ || headImageView_->commentNumber() == 0) return;
    push(std::make_shared<VXRCommentViewController>()->initWithItem(item_), trigger(std::string("Kesties评价")));
}

}  // namespace orv::places
