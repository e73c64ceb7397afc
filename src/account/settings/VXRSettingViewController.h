#pragma once
// The settings tab ("更多"): a grid of rows in sections read from the bundle's property list
// "SettingConfig". Each row's "typeid" picks what it shows on its right and what a tap does:
// 1 sign in or out (titled "退出登录" beside the account's picture while signed in), 2 the
// share accounts, 3 feedback, 5 rating, 6 about (with the version), 8 the app wall, 9 the
// image cache's size (clearing it on a tap); others show a plain row.
// The list's positions are a contract: section 0 row 0 is the sign-in row, section 0 row 2 the
// cache row, section 2 row 0 the recommended applications, and the app-wall row is the last
// of section 2 (hidden, with the wall's entrance rule, by counting one row fewer).
//
// The cache size is 64-bit, measured on a worker at each appearance; all bits set marks it as
// still pending ("计算中").
//
// Thread-safety: main thread only, but for the size measurement, which reads the disk on a
// worker and hands the result back to the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/Namespace.h"
#include "app/VXRTabRootViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UICollectionView.h"

namespace orv { class UIButton; class UIImageView; class UILabel; }

namespace orv::account {

class VXRSettingCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRSettingCell, orv::UICollectionViewCell)
public:
    explicit VXRSettingCell(const orv::Rect& frame);
    VXRSettingCell() : VXRSettingCell(orv::makeRect(0, 0, 320, 45)) {}

    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<orv::UILabel>& supplementaryLabel() const { return supplementaryLabel_; }
    const std::shared_ptr<orv::UIImageView>& supplementaryImageView() const { return supplementaryImageView_; }
    const std::shared_ptr<orv::UIImageView>& guidingIconView() const { return guidingIconView_; }
    const std::shared_ptr<orv::UIImageView>& sepLineView() const { return sepLineView_; }

    // Selection and highlight change nothing visible.
    void setSelected(bool) override {}
    void setHighlighted(bool) override {}

private:
    std::shared_ptr<orv::UILabel> titleLabel_;
    std::shared_ptr<orv::UILabel> supplementaryLabel_;
    std::shared_ptr<orv::UIImageView> supplementaryImageView_;
    std::shared_ptr<orv::UIImageView> guidingIconView_;
    std::shared_ptr<orv::UIImageView> sepLineView_;
};

class VXRAppRecmdCell;
class VXRAppRecmdCellDelegate {
public:
    virtual ~VXRAppRecmdCellDelegate() = default;
    virtual void appRecmdCellDidSelectedApp(VXRAppRecmdCell& cell, const orv::Json& app) = 0;
};

// The strip of recommended applications: one 48-point button per app at x = 46 + 69 n, its
// name under it.
class VXRAppRecmdCell : public orv::UICollectionViewCell {
    ORV_CLASS(VXRAppRecmdCell, orv::UICollectionViewCell)
public:
    explicit VXRAppRecmdCell(const orv::Rect& frame);
    VXRAppRecmdCell() : VXRAppRecmdCell(orv::makeRect(0, 0, 320, 73)) {}

    std::shared_ptr<VXRAppRecmdCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VXRAppRecmdCellDelegate> d) { delegate_ = std::move(d); }
    const orv::Json& appInfos() const { return *appInfos_; }
    // A different array replaces the buttons; the same one changes nothing.
    void setAppInfos(const orv::Json& apps);
    void recommandAppClicked(const std::shared_ptr<orv::UIControl>& sender);
    std::vector<std::shared_ptr<orv::UIButton>> buttons() const;
    // The names under the icons, in the order of the apps (none for an app shown without its
    // picture, whose tile carries its name).
    std::vector<std::shared_ptr<orv::UILabel>> nameLabels() const;

private:
    std::weak_ptr<VXRAppRecmdCellDelegate> delegate_;
    std::shared_ptr<orv::Json> appInfos_;
    std::shared_ptr<orv::UIView> holder_;
};

class VXRSettingSectionView : public orv::UICollectionReusableView {
    ORV_CLASS(VXRSettingSectionView, orv::UICollectionReusableView)
public:
    explicit VXRSettingSectionView(const orv::Rect& frame);
    VXRSettingSectionView() : VXRSettingSectionView(orv::makeRect(0, 0, 320, 30)) {}

    const std::string& titleText() const { return titleText_; }
    // The label takes the text's width (at most 268); the line starts 8 points after it.
    void setTitleText(const std::string& text);
    const std::string& iconImageName() const { return iconImageName_; }
    void setIconImageName(const std::string& name);

    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<orv::UIImageView>& lineView() const { return lineView_; }

private:
    std::string titleText_, iconImageName_;
    std::shared_ptr<orv::UIImageView> iconView_;
    std::shared_ptr<orv::UILabel> titleLabel_;
    std::shared_ptr<orv::UIImageView> lineView_;
};

// The cache size as the row shows it: MB below 512 MiB, GB below 512 GiB, else TB, with two
// decimals ("0.00MB", "0.59GB").
std::string VXRSettingCacheSizeText(uint64_t bytes);
// The bytes of the regular files under a folder (0 for a missing one); any thread.
uint64_t VXRFolderSizeInBytes(const std::string& path);

// What the screen says after a sign-out the next start would undo (the device kept the
// sign-in's record and token), with the disk's words when it refused to remove them.
inline constexpr const char* kSignOutNotKeptTip = "退出登录无法保存";

class VXRSettingViewController : public app::VXRTabRootViewController,
                                 public orv::UICollectionViewDataSource,
                                 public orv::UICollectionViewDelegateFlowLayout,
                                 public VXRAppRecmdCellDelegate {
    ORV_CLASS(VXRSettingViewController, app::VXRTabRootViewController)
public:
    static constexpr uint64_t kCacheSizePending = UINT64_MAX;
    // Where the size is measured and what clearing empties (tests may point it elsewhere).
    using CacheFolder = std::function<std::string()>;

    // Reads "SettingConfig" (an array of sections; anything else reads as no section).
    VXRSettingViewController();
    static orv::Json readSettingConfig(const std::string& path);
    static void setCacheFolder(CacheFolder folder);
    static std::string cacheFolder();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;

    const orv::Json& listData() const { return *listData_; }
    void setListData(const orv::Json& list);
    const std::shared_ptr<orv::UICollectionView>& collectionView() const { return collectionView_; }
    uint64_t cacheSize() const { return cacheSize_; }

    // The row dictionary at the path (null outside the list).
    const orv::Json& rowAt(const orv::NSIndexPath& path) const;
    static int32_t typeIdOf(const orv::Json& row);

    void requestLogin();
    void requestLogout();
    void loadCacheSize();
    void reloadCacheCell();
    void cacheSizeLoaded(uint64_t bytes);

    // ---- Grid ----------------------------------------------------------------------------------
    int64_t numberOfSectionsInCollectionView(orv::UICollectionView& grid) override;
    int64_t collectionViewNumberOfItemsInSection(orv::UICollectionView& grid, int64_t section) override;
    std::shared_ptr<orv::UICollectionViewCell> collectionViewCellForItemAtIndexPath(orv::UICollectionView& grid,
                                                                                    const orv::NSIndexPath& path) override;
    std::shared_ptr<orv::UICollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        orv::UICollectionView& grid, const std::string& kind, const orv::NSIndexPath& path) override;
    std::optional<orv::Size> collectionViewLayoutSizeForItemAtIndexPath(orv::UICollectionView&, orv::UICollectionViewLayout&,
                                                                        const orv::NSIndexPath& path) override;
    std::optional<orv::Size> collectionViewLayoutReferenceSizeForHeaderInSection(orv::UICollectionView&,
                                                                                 orv::UICollectionViewLayout&,
                                                                                 int64_t section) override;
    void collectionViewDidSelectItemAtIndexPath(orv::UICollectionView& grid, const orv::NSIndexPath& path) override;
    void appRecmdCellDidSelectedApp(VXRAppRecmdCell& cell, const orv::Json& app) override;

private:
    void askToClearCache(const std::shared_ptr<app::VXRClickTrigger>& trigger);
    void push(const std::shared_ptr<orv::UIViewController>& screen, const std::shared_ptr<app::VXRClickTrigger>& trigger);

    std::shared_ptr<orv::Json> listData_;
    std::shared_ptr<orv::UICollectionView> collectionView_;
    std::shared_ptr<orv::UIView> bgView_;
    uint64_t cacheSize_ = kCacheSizePending;
    // Bumped at each measurement, so that an older measurement finishing late is dropped.
    uint64_t measurement_ = 0;
};

}  // namespace orv::account
