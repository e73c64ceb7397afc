#pragma once
// VXRDestinationViewController ("mdd"): the home page of one destination, a single vertical
// grid of six sections: the picture with the weather (0), the name with the want-to-go count
// and the want-to-go toggle (1), the hot places' title (2) and tiles (3), the other modules in
// two columns (4) and the hot sub-destinations (5, under a header). Each tile opens the link
// the destination item gives it, so the screen knows no target screens; the share button in
// the bar shares the destination.
//
// Content: on the first appearance the cached item of the catalog store shows at once, then
// the service's replaces it; each item asks for the weather until a usable day has arrived.
// Adding to the want-to-go list needs a user (the sign-in screens are offered, and a sign-in
// adds at once); while the request runs the toggle shows it is busy and takes no taps.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/VXRBaseViewController.h"
#include "destinations/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICollectionView.h"

namespace orv::app { class VXRClickTrigger; }
namespace orv::sdk { class KSVHttpRequest; }
namespace orv::store { class MddItem; class MddModuleItem; class WeatherItem; }

namespace orv::destinations {

class VXRDestinationTitleViewButtonCell;

// The sizes of the screen's sections for a view W points wide and the module counts: pure
// arithmetic, kept apart from the screen so that it can be checked by a table.
struct VXRDestinationSectionCounts {
    size_t pois = 0, modules = 0, mdds = 0;
    bool hasItem = false;
};
struct VXRDestinationLayout {
    static int64_t numberOfItems(int64_t section, const VXRDestinationSectionCounts& counts);
    static orv::Size itemSize(const orv::NSIndexPath& path, double width, const VXRDestinationSectionCounts& counts);
    static orv::EdgeInsets insets(int64_t section);
    static double spacing(int64_t section);
    static orv::Size headerSize(int64_t section, double width, const VXRDestinationSectionCounts& counts);
};

class VXRDestinationViewController : public app::VXRBaseViewController,
                                     public orv::UICollectionViewDataSource,
                                     public orv::UICollectionViewDelegateFlowLayout {
    ORV_CLASS(VXRDestinationViewController, app::VXRBaseViewController)
public:
    using Text = std::optional<std::string>;
    static constexpr const char* kShareAccountMention = "@OrviantaApp家族";
    // Presents the sign-in screens and answers once: YES signed in, NO closed. The account
    // layer beside this one brings them; without it "want to go" waits for nobody (as closed).
    using SignInPresenter =
        std::function<void(const std::shared_ptr<app::VXRClickTrigger>& trigger, std::function<void(bool)> result)>;
    static void setSignInPresenter(SignInPresenter presenter);

    VXRDestinationViewController() = default;
    ~VXRDestinationViewController() override;

    std::shared_ptr<VXRDestinationViewController> initWithId(const Text& mddId, const Text& title);
    // "0" while no id (or an empty one) was given; every request uses it.
    std::string MddId() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<orv::store::MddItem>& item() const { return item_; }
    void setItem(const std::shared_ptr<orv::store::MddItem>& item);
    const std::shared_ptr<orv::store::WeatherItem>& weatherItem() const { return weatherItem_; }
    void setWeatherItem(const std::shared_ptr<orv::store::WeatherItem>& day);
    const std::shared_ptr<orv::sdk::KSVHttpRequest>& favoriteRequest() const { return favoriteRequest_; }
    const std::shared_ptr<orv::UICollectionView>& scrollView() const { return scrollView_; }

    void shareClick();
    void addFavorite();
    void removeFavorite();
    void setFavoriteState();
    void setFavoriteStateForCell(const std::shared_ptr<VXRDestinationTitleViewButtonCell>& cell);
    void setNumber(bool added);
    void showTip(const std::string& text);
    void loadCacheData();
    void refreshData();
    // No copy of the destination here and the request failed: the "re_load" button covers the
    // screen (a blank head would pass for one still loading); its tap asks again.
    bool showsLoadFailure() const;
    // A copy of the destination shows and the request for the service's failed: a strip at the
    // bottom says so (the copy may lack what only the service has) until a retry, its tap,
    // brings the destination. Null while there is none.
    const std::shared_ptr<orv::UIButton>& networkNotice() const { return networkNotice_; }
    void loadWeather();
    bool canSelectByIndex(const orv::NSIndexPath& path) const;
    // The share link, title and text of the item shown (empty without one).
    std::string shareUrl() const;
    std::string shareTitle() const;
    std::string shareText() const;

    // ---- grid ----------------------------------------------------------------------------
    int64_t numberOfSectionsInCollectionView(orv::UICollectionView&) override { return 6; }
    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
        orv::UICollectionView& view, const orv::NSIndexPath& path) override;
    std::shared_ptr<orv::UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        orv::UICollectionView& view, const std::string& kind, const orv::NSIndexPath& path) override;
    std::optional<orv::Size> collectionViewLayoutSizeForItemAtIndexPath(
        orv::UICollectionView&, orv::UICollectionViewLayout&, const orv::NSIndexPath& path) override;
    std::optional<orv::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
        orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) override;
    std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
        orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) override;
    std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) override;
    std::optional<orv::Size> collectionViewLayoutReferenceSizeForHeaderInSection(
        orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) override;
    bool collectionViewShouldSelectItemAtIndexPath(orv::UICollectionView&, const orv::NSIndexPath& path) override {
        return canSelectByIndex(path);
    }
    bool collectionViewShouldHighlightItemAtIndexPath(orv::UICollectionView&, const orv::NSIndexPath& path) override {
        return canSelectByIndex(path);
    }
    void collectionViewDidSelectItemAtIndexPath(orv::UICollectionView& view, const orv::NSIndexPath& path) override;

    static void registerScreen();

private:
    std::shared_ptr<VXRDestinationViewController> keepArguments(const Text& mddId, const Text& title);
    VXRDestinationSectionCounts counts() const;
    std::shared_ptr<orv::store::MddModuleItem> moduleAt(int64_t section, int64_t index) const;
    std::weak_ptr<VXRDestinationViewController> weakSelf();
    void requestAdd();
    void openModule(const std::shared_ptr<orv::store::MddModuleItem>& module, const std::string& point);
    void showNetworkNotice(const std::string& words);
    void removeNetworkNotice();

    Text mddId_;
    std::shared_ptr<orv::store::MddItem> item_;
    std::shared_ptr<orv::store::WeatherItem> weatherItem_;
    std::shared_ptr<orv::sdk::KSVHttpRequest> favoriteRequest_;
    std::shared_ptr<orv::UICollectionView> scrollView_;
    std::shared_ptr<orv::UIButton> networkNotice_;
};

}  // namespace orv::destinations
