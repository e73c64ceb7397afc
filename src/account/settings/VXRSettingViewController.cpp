/*
 * Shows the settings list and carries out what its rows ask for, from signing in and out to
 * clearing the image cache. The rows come from the SettingConfig property list, as sections with a
 * "group" array, and a row's "typeid" selects the extra content of its cell and the action of a
 * tap. The cache size is measured in the background at each appearance and handed back to the main
 * thread, where cacheSize_ and measurement_ live. Cells are filled from the list and that state
 * when the grid asks for them, so a change must be stored first and the row reloaded afterwards.
 */
#include "account/settings/VXRSettingViewController.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/foundation/JsonValue.h"

#include "account/about/AppStoreHelper.h"
#include "account/about/VXRAboutViewController.h"
#include "account/about/VXRAppWallViewController.h"
#include "account/auth/VXRAuthViewController.h"
#include "account/login/VXRLoginRegisterViewController.h"
#include "account/prompts/Appirater.h"
#include "account/version/Utils_Version.h"
#include "app/VXRNavigationController.h"
#include "app/click/VXRClickHelper.h"
#include "app/click/VXRClickTrigger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/Value.h"
#include "platform/kits/ImageCache.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "sdk/KSVSdk.h"
#include "sdk/login/KSVUserInfo.h"
#include "sdk/service/KSVSdkEnvironment.h"
#include "views/UIAlertViewVXRSTYLE.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewAdditions.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::account {

namespace {

constexpr const char* kSettingCellId = "VXRSettingCell";
constexpr const char* kAppRecmdCellId = "VXRAppRecmdCell";
constexpr const char* kSectionViewId = "VXRSettingSectionView";
// Button n of the recommended applications has the tag 100 + n, which leads a tap back to entry n
// of the list.
constexpr int32_t kFirstAppTag = 100;
constexpr int32_t kAppNameTag = 99;  // below the buttons' tags

orv::views::VXRUIStyleConfig& style() { return orv::views::VXRUIStyleConfig::sharedInstance(); }

std::shared_ptr<orv::UILabel> settingLabel(const orv::Rect& frame, double size, const orv::UIColor& colour,
                                         orv::NSTextAlignment alignment) {
    auto label = orv::views::clearLabel(frame, orv::UIFont::systemFontOfSize(size), colour);
    label->setTextAlignment(alignment);
    return label;
}

// The line takes the last point of a view of the given height (y = 44 for a height of 45), and the
// flexible top margin keeps it at the bottom edge when that height changes.
std::shared_ptr<orv::UIImageView> settingBottomLine(double x, double height, double width, const char* image) {
    auto line = std::make_shared<orv::UIImageView>(orv::makeRect(x, height - 1, width, 1));
    line->setImage(orv::UIImage::imageNamed(image));
    // The line shows even where the bundle lacks its picture.
    line->setBackgroundColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    line->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    return line;
}

// The sign-in row's title while signed in (signed out, the list's own title: "登录").
constexpr const char* kSignOutTitle = "退出登录";

// The click point (and event name) of a row kind; none for the kinds a tap ignores.
std::optional<std::string> pointOfType(int32_t type) {
    // A kind without an entry, such as the 0 that typeIdOf() gives an unreadable row, ends the tap
    // before it is logged or acted on. A new kind therefore needs an entry here as well as a case
    // in collectionViewDidSelectItemAtIndexPath.
    switch (type) {
    case 1: return "登录";
    case 2: return "分享设置";
    case 3: return "意见反馈";
    case 5: return "评星";
    case 6: return "关于";
    case 8: return "更多应用推荐";
    case 9: return "清除缓存";
    default: return std::nullopt;
    }
}

// Must be held for every use of cacheFolderSource(), reading as well as replacing.
std::mutex gFolderMutex;
VXRSettingViewController::CacheFolder& cacheFolderSource() {
    static VXRSettingViewController::CacheFolder source;
    return source;
}

// The title of the alert of a clearing that failed, with the disk's words when it was the cause.
constexpr const char* kClearFailedTitle = "清除失败";

// Empties the cache's folder: the image cache's own through the cache, any other (tests) entry
// by entry. The first failure, null when it is empty.
[[nodiscard]] orv::ErrorPtr clearCacheFolder(const std::string& folder) {
    auto& images = orv::ImageCache::sharedImageCache();
    if (folder == images.diskCachePath()) return images.clearDisk();
    orv::ErrorPtr failed;
    for (const std::string& name : orv::listDirectory(folder).value_or(std::vector<std::string>{})) {
        const std::string path = orv::joinPath(folder, name);
        orv::ErrorPtr removed = orv::removeItem(path);
        // The loop goes on after a failure, so one entry that cannot be removed does not keep the
        // others; only the first error is returned for the alert.
        if (orv::logFailure(removed, "Settings", "cannot clear " + path) && !failed) failed = removed;
    }
    return failed;
}

}  // namespace

// ---- Size text and measurement ------------------------------------------------------------

std::string VXRSettingCacheSizeText(uint64_t bytes) {
    // The unit changes at half of the next larger one: below 512 MB the text is in MB, below 512
    // GB in GB, and from there on in TB. So 0 gives "0.00MB", 10485760 gives "10.00MB", and
    // 536870912, which is no longer below the first bound, gives "0.50GB".
    struct Step {
        uint64_t below, unit;
        const char* word;
    };
    static constexpr Step kSteps[] = {
        {536870912ULL, 1048576ULL, "MB"},
        {549755813888ULL, 1073741824ULL, "GB"},
        {UINT64_MAX, 1099511627776ULL, "TB"},
    };
    // Preset to the last step because UINT64_MAX is not below any bound, so the loop finds nothing
    // for it.
    const Step* step = &kSteps[2];
    for (const Step& s : kSteps)
        if (s.below > bytes) {
            step = &s;
            break;
        }
    char text[64];
    // The longest result, "16777216.00TB" for UINT64_MAX, fits the buffer easily.
    std::snprintf(text, sizeof text, "%.2f%s", static_cast<double>(bytes) / static_cast<double>(step->unit), step->word);
    return text;
}

uint64_t VXRFolderSizeInBytes(const std::string& path) {
    namespace fs = std::filesystem;
    // Filesystem errors are taken as codes and not as exceptions. A folder that is missing or
    // cannot be opened sets ec at once and gives 0; an error while moving on ends the walk with
    // the total reached so far.
    std::error_code ec;
    uint64_t total = 0;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that a file deleted between being listed and being measured is
        // just left out and does not end the walk.
        std::error_code fileError;
        if (it->is_regular_file(fileError)) {
            const auto size = it->file_size(fileError);
            if (!fileError) total += size;
        }
    }
    return total;
}

// ---- Setting cell ---------------------------------------------------------------------------

VXRSettingCell::VXRSettingCell(const orv::Rect& frame) : orv::UICollectionViewCell(frame) {
    const double height = frame.size.height;
    auto background = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, height));
    background->setBackgroundColor(orv::UIColor::clearColor());
    background->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    titleLabel_ = settingLabel(orv::makeRect(40, 15, 212, 15), 14, *style().color696969(), orv::NSTextAlignment::Left);
    // This label (x from 136 to 289) and the picture (from 260 to 291) share the right end of the
    // row, so the screen shows at most one of them at a time.
    supplementaryLabel_ = settingLabel(orv::makeRect(136, 17, 153, 15), 14, *style().colorA3A3A3(), orv::NSTextAlignment::Right);
    supplementaryImageView_ = std::make_shared<orv::UIImageView>(orv::makeRect(260, 6, 31, 31));
    supplementaryImageView_->setContentMode(orv::UIViewContentMode::ScaleAspectFill);
    supplementaryImageView_->setClipsToBounds(true);
    // Half of the 31-point side rounds the square into a circle; clipping to bounds is what cuts
    // the picture to that shape.
    supplementaryImageView_->layer()->setCornerRadius(31.0 / 2);
    guidingIconView_ = std::make_shared<orv::UIImageView>(orv::makeRect(301, 17, 8, 14));
    guidingIconView_->setImage(orv::UIImage::imageNamed("icon_arrow"));
    for (const auto& v : std::initializer_list<std::shared_ptr<orv::UIView>>{titleLabel_, supplementaryLabel_,
                                                                             supplementaryImageView_, guidingIconView_})
        background->addSubview(v);
    setBackgroundView(background);
    sepLineView_ = settingBottomLine(40, height, 312, "sep_line_horizontal.png");
    contentView()->addSubview(sepLineView_);
}

// ---- Recommended applications ---------------------------------------------------------------

VXRAppRecmdCell::VXRAppRecmdCell(const orv::Rect& frame)
    : orv::UICollectionViewCell(frame), appInfos_(std::make_shared<orv::Json>()) {
    holder_ = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 304, frame.size.height));
    holder_->setBackgroundColor(orv::UIColor::clearColor());
    holder_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    setBackgroundView(holder_);
    contentView()->addSubview(settingBottomLine(40, frame.size.height, 312, "sep_line_horizontal"));
    // The buttons lie under the content view, which holds only the separator: touches go
    // through it to them (a tap on an icon otherwise reached nothing).
    contentView()->setUserInteractionEnabled(false);
}

// Rebuilds the buttons and captions from the list. It needs the cell to be owned by a shared_ptr
// already, because it calls shared_from_this() for the button targets, so the constructor cannot
// call it.
void VXRAppRecmdCell::setAppInfos(const orv::Json& apps) {
    ORV_DCHECK_MAIN_THREAD();
    // The cell is asked for again at each reload of the grid; an unchanged list keeps the views it
    // already has.
    if (apps == *appInfos_) return;
    *appInfos_ = apps;
    // Both calls return vectors of their own, so removing a view does not disturb the sequence
    // being walked. They find the views by tag, not through appInfos_, which already holds the new
    // list here.
    for (const auto& button : buttons()) button->removeFromSuperview();
    for (const auto& label : nameLabels()) label->removeFromSuperview();
    // A value that is not an array leaves the cell without applications: the old views are gone by
    // now and no new ones are made.
    if (!appInfos_->is_array()) return;
    auto self = std::static_pointer_cast<VXRAppRecmdCell>(shared_from_this());
    for (size_t n = 0; n < appInfos_->size(); ++n) {
        const orv::Json& app = (*appInfos_)[n];
        auto button = orv::UIButton::buttonWithType(orv::UIButtonType::Custom);
        // Each application has a column of 69 points, so the icons start at 46, 115, 184 and so
        // on.
        button->setFrame(orv::makeRect(46 + 69.0 * static_cast<double>(n), 12, 48, 48));
        button->setTag(kFirstAppTag + static_cast<int32_t>(n));
        const std::string icon = app.is_object() ? orv::stringReading(app.value("icon", orv::Json())).value_or("") : "";
        auto picture = orv::UIImage::imageNamed(icon);
        button->setBackgroundImage(picture, orv::UIControlStateNormal);
        const std::string name = app.is_object() ? orv::stringReading(app.value("name", orv::Json())).value_or("") : "";
        if (!picture) {
            // Without its picture in the bundle the app still shows as a tile with its name.
            button->setBackgroundColor(*style().colorFA9F00());
            button->layer()->setCornerRadius(10);
            button->titleLabel()->setFont(orv::UIFont::systemFontOfSize(10));
            button->titleLabel()->setNumberOfLines(2);
            button->setTitle(name, orv::UIControlStateNormal);
            button->setTitleColor(orv::UIColor::whiteColor(), orv::UIControlStateNormal);
        }
        button->setAccessibilityLabel(name);
        button->addTarget(self, &VXRAppRecmdCell::recommandAppClicked, orv::UIControlEventTouchUpInside);
        holder_->addSubview(button);
        // The caption starts 10.5 points left of the icon, which is (69 - 48) / 2, so the 69-point
        // caption and the 48-point icon have the same centre.
        if (picture && !name.empty()) {
            // The icon alone does not say which application it is: its name goes under it, in
            // the 13 points left below the icon, as wide as its column.
            auto caption = settingLabel(orv::makeRect(button->frame().origin.x - 10.5, 61, 69, 11), 10,
                                        *style().color696969(), orv::NSTextAlignment::Center);
            caption->setText(name);
            caption->setTag(kAppNameTag);
            holder_->addSubview(caption);
        }
    }
}

std::vector<std::shared_ptr<orv::UILabel>> VXRAppRecmdCell::nameLabels() const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<orv::UILabel>> out;
    // The views are found by class and tag, so the cell keeps no second list that could fall out
    // of step with what is on screen.
    for (const auto& v : holder_->subviews())
        if (auto l = std::dynamic_pointer_cast<orv::UILabel>(v); l && l->tag() == kAppNameTag) out.push_back(l);
    return out;
}

std::vector<std::shared_ptr<orv::UIButton>> VXRAppRecmdCell::buttons() const {
    ORV_DCHECK_MAIN_THREAD();
    std::vector<std::shared_ptr<orv::UIButton>> out;
    for (const auto& v : holder_->subviews())
        if (auto b = std::dynamic_pointer_cast<orv::UIButton>(v); b && b->tag() >= kFirstAppTag) out.push_back(b);
    return out;
}

void VXRAppRecmdCell::recommandAppClicked(const std::shared_ptr<orv::UIControl>& sender) {
    ORV_DCHECK_MAIN_THREAD();
    if (!sender || !appInfos_->is_array()) return;
    // With a tag below 100 the difference is negative and the cast turns it into a huge number;
    // the next line tests the tag itself as well as the upper bound before the index is used.
    const auto index = static_cast<size_t>(sender->tag() - kFirstAppTag);
    if (sender->tag() < kFirstAppTag || index >= appInfos_->size()) return;
    // Holds the cell until the delegate returns, since the delegate may do something that makes
    // the grid let go of it.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->appRecmdCellDidSelectedApp(*this, (*appInfos_)[index]);
}

// ---- Section view ---------------------------------------------------------------------------

VXRSettingSectionView::VXRSettingSectionView(const orv::Rect& frame) : orv::UICollectionReusableView(frame) {
    setBackgroundColor(orv::UIColor::whiteColor());
    // The 20-point strip is pinned to the bottom edge: it fills a 20-point header, and in the
    // 30-point first header it leaves 10 points free above it.
    auto strip = std::make_shared<orv::UIView>(orv::makeRect(0, frame.size.height - 20, 320, 20));
    strip->setAutoresizingMask(orv::UIViewAutoresizingFlexibleTopMargin);
    iconView_ = std::make_shared<orv::UIImageView>(orv::makeRect(18, 3, 15, 16));
    titleLabel_ = settingLabel(orv::makeRect(40, 4, 268, 13), 12, *style().colorFA9F00(), orv::NSTextAlignment::Left);
    lineView_ = std::make_shared<orv::UIImageView>(orv::makeRect(0, 9, 320, 1));
    lineView_->setImage(orv::UIImage::imageNamed("sep_line_horizontal.png"));
    lineView_->setBackgroundColor(orv::UIColor::colorWithIntRed(230, 230, 230, 1));
    strip->addSubview(iconView_);
    strip->addSubview(titleLabel_);
    strip->addSubview(lineView_);
    addSubview(strip);
}

// Fits the label to its text and lets the line take the rest of the row, 8 points after the title.
// A title measured at 48 points puts the line at 40 + 48 + 8 = 96 with a width of 224; a title cut
// at the 268-point limit leaves 4 points of line.
void VXRSettingSectionView::setTitleText(const std::string& text) {
    ORV_DCHECK_MAIN_THREAD();
    titleText_ = text;
    titleLabel_->setText(text);
    const double width = std::min(268.0, orv::TextLayout::measure(text, titleLabel_->font(), 0).size.width);
    const orv::Rect f = titleLabel_->frame();
    titleLabel_->setFrame(orv::makeRect(f.origin.x, f.origin.y, width, f.size.height));
    const double lineX = f.origin.x + width + 8;
    lineView_->setFrame(orv::makeRect(lineX, 9, std::max(0.0, 320 - lineX), 1));
}

void VXRSettingSectionView::setIconImageName(const std::string& name) {
    ORV_DCHECK_MAIN_THREAD();
    iconImageName_ = name;
    iconView_->setImage(orv::UIImage::imageNamed(name));
}

// ---- Screen ---------------------------------------------------------------------------------

void VXRSettingViewController::setCacheFolder(CacheFolder folder) {
    std::lock_guard lock(gFolderMutex);
    cacheFolderSource() = std::move(folder);
}

std::string VXRSettingViewController::cacheFolder() {
    std::lock_guard lock(gFolderMutex);
    // The source runs with the mutex held, so it must not call setCacheFolder() or cacheFolder()
    // itself: std::mutex cannot be locked twice by one thread. Without a source, the image cache's
    // own folder is used.
    if (cacheFolderSource()) return cacheFolderSource()();
    return orv::ImageCache::sharedImageCache().diskCachePath();
}

// Always returns an array, empty when the file gives something else, so the screen then has no
// sections and the counting code needs no separate case for a failed read.
orv::Json VXRSettingViewController::readSettingConfig(const std::string& path) {
    orv::ErrorPtr error;
    orv::Json list = orv::PropertyList::readJsonFile(path, &error);
    if (!list.is_array()) {
        orv::logError("SettingConfig", "the settings rows cannot be read from " + path);
        return orv::Json::array();
    }
    return list;
}

VXRSettingViewController::VXRSettingViewController()
    : listData_(std::make_shared<orv::Json>(
          readSettingConfig(orv::Bundle::mainBundle().pathForResource("SettingConfig", "plist")))) {}

// Replaces the value that references from rowAt() point into, so none may be kept across this
// call. The grid is not reloaded here.
void VXRSettingViewController::setListData(const orv::Json& list) {
    ORV_DCHECK_MAIN_THREAD();
    *listData_ = list;
}

// Returns a reference into the list, or to a static null value when the section or row is out of
// range or the section has no "group" array. Callers can pass that null on: typeIdOf() reads it as
// 0, for which a tap does nothing.
const orv::Json& VXRSettingViewController::rowAt(const orv::NSIndexPath& path) const {
    ORV_DCHECK_MAIN_THREAD();
    static const orv::Json none;
    if (path.section < 0 || path.row < 0 || static_cast<size_t>(path.section) >= listData_->size()) return none;
    const orv::Json& section = (*listData_)[static_cast<size_t>(path.section)];
    if (!section.is_object() || !section.contains("group") || !section["group"].is_array()) return none;
    const orv::Json& group = section["group"];
    return static_cast<size_t>(path.row) < group.size() ? group[static_cast<size_t>(path.row)] : none;
}

int32_t VXRSettingViewController::typeIdOf(const orv::Json& row) {
    if (!row.is_object() || !row.contains("typeid")) return 0;
    return orv::intReading(row["typeid"]).value_or(0);
}

void VXRSettingViewController::viewDidLoad() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidLoad();
    setSubtitle("更多");
    const auto& root = view();
    bgView_ = std::make_shared<orv::UIView>(root->bounds());
    bgView_->setUserInteractionEnabled(false);

    auto layout = std::make_shared<orv::UICollectionViewFlowLayout>();
    layout->setScrollDirection(orv::UICollectionViewScrollDirection::Vertical);
    // The item size and the header size below are only the layout's defaults; the two size methods
    // further down answer for every item and header with their own values.
    layout->setItemSize(orv::Size{320, 44});
    layout->setHeaderReferenceSize(orv::Size{root->bounds().size.width, 60});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    layout->setSectionInset(orv::EdgeInsets{});
    collectionView_ = std::make_shared<orv::UICollectionView>(root->bounds(), layout);
    auto self = std::static_pointer_cast<VXRSettingViewController>(shared_from_this());
    collectionView_->setDelegate(std::static_pointer_cast<orv::UICollectionViewDelegate>(self));
    collectionView_->setDataSource(std::static_pointer_cast<orv::UICollectionViewDataSource>(self));
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    collectionView_->setBackgroundColor(orv::UIColor::clearColor());
    collectionView_->setAccessibilityLabel("设置");
    // Registration has to come before the first dequeue. The cell methods cast what they dequeue
    // with static_pointer_cast, which checks nothing, so each identifier must stay paired with the
    // class given here.
    collectionView_->registerClassForCellWithReuseIdentifier<VXRSettingCell>(kSettingCellId);
    collectionView_->registerClassForCellWithReuseIdentifier<VXRAppRecmdCell>(kAppRecmdCellId);
    collectionView_->registerClassForSupplementaryViewOfKind<VXRSettingSectionView>(orv::UICollectionElementKindSectionHeader,
                                                                                    kSectionViewId);
    // The empty background lies under the grid as the grid's own background, so that the grid
    // stays the view's first subview and its rows start under the navigation bar.
    collectionView_->setBackgroundView(bgView_);
    root->addSubview(collectionView_);
}

void VXRSettingViewController::viewDidLayoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewDidLayoutSubviews();
    const double top = topLayoutGuide().length;
    const double bottom = bottomLayoutGuide().length;
    const orv::Rect b = view()->bounds();
    // The background covers only the part between the bars: with a height of 480, a top guide of
    // 64 and a bottom guide of 49, it is 367 points high. The lower limit of 0 covers guides that
    // together exceed the view.
    if (bgView_) bgView_->setFrame(orv::makeRect(0, top, b.size.width, std::max(0.0, b.size.height - top - bottom)));
    if (collectionView_) {
        // The grid keeps the full bounds and gets insets instead, so its rows rest between the
        // bars but can scroll beneath them.
        collectionView_->setContentInset(orv::EdgeInsets{top, 0, bottom, 0});

        collectionView_->setScrollIndicatorInsets(orv::EdgeInsets{top, 0, bottom, 0});
    }
}

void VXRSettingViewController::viewWillAppear(bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    app::VXRTabRootViewController::viewWillAppear(animated);
    // Set before the reload, so that the cache row shows "计算中" until the new measurement arrives
    // and not the size of an earlier visit.
    cacheSize_ = kCacheSizePending;
    if (collectionView_) collectionView_->reloadData();
    loadCacheSize();
}

void VXRSettingViewController::loadCacheSize() {
    ORV_DCHECK_MAIN_THREAD();
    // Gives each measurement a number, so that only the latest one may report. If the screen
    // appears twice and starts 1 and 2, a late result of 1 no longer equals measurement_ and is
    // dropped. The number is changed and compared on the main thread only, so it needs no lock.
    const uint64_t measurement = ++measurement_;
    const std::string folder = cacheFolder();
    std::weak_ptr<orv::Object> weak = weak_from_this();
    // Walking the folder may take long with many pictures: never on the main thread.
    orv::dispatchGlobal([weak, folder, measurement] {
        const uint64_t bytes = VXRFolderSizeInBytes(folder);
        orv::dispatchMain([weak, bytes, measurement] {
            // The weak pointer is locked here and not in the background block, so the walk does
            // not keep the screen alive and its last reference cannot be released on the
            // background thread.
            auto self = std::static_pointer_cast<VXRSettingViewController>(weak.lock());
            if (self && self->measurement_ == measurement) self->cacheSizeLoaded(bytes);
        });
    });
}

void VXRSettingViewController::cacheSizeLoaded(uint64_t bytes) {
    ORV_DCHECK_MAIN_THREAD();
    // A size of all bits set would read as pending: the disk holds no such amount.
    cacheSize_ = std::min<uint64_t>(bytes, kCacheSizePending - 1);
    reloadCacheCell();
}

void VXRSettingViewController::reloadCacheCell() {
    ORV_DCHECK_MAIN_THREAD();
    // The path is fixed, whereas the cell method finds the cache row by its kind 9. A list that
    // moves that row needs this path changed with it.
    if (collectionView_) collectionView_->reloadItemsAtIndexPaths({orv::NSIndexPath{0, 2}});
}

int64_t VXRSettingViewController::numberOfSectionsInCollectionView(orv::UICollectionView&) {
    ORV_DCHECK_MAIN_THREAD();
    return static_cast<int64_t>(listData_->size());
}

int64_t VXRSettingViewController::collectionViewNumberOfItemsInSection(orv::UICollectionView&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    if (section < 0 || static_cast<size_t>(section) >= listData_->size()) return 0;
    const orv::Json& s = (*listData_)[static_cast<size_t>(section)];
    const int64_t rows = s.is_object() && s.contains("group") && s["group"].is_array()
                             ? static_cast<int64_t>(s["group"].size())
                             : 0;
    // Leaving out the application wall works by count alone: the row that disappears is the last
    // one of the third section, so the wall's entry must stay last there. Two rows become one, and
    // the rows > 0 test keeps an empty group from giving -1.
    if (section == 2 && rows > 0 && !VXRAppWallViewController::shouldShowAppwallEntrance()) return rows - 1;
    return rows;
}

std::shared_ptr<orv::UICollectionViewCell> VXRSettingViewController::collectionViewCellForItemAtIndexPath(
    orv::UICollectionView& grid, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const orv::Json& row = rowAt(path);
    // The recommended applications are chosen by position and not by kind: the first row of the
    // third section gets this cell whatever its "typeid" is. The size method uses the same test,
    // and the two must agree.
    if (path.section == 2 && path.row == 0) {
        auto cell = std::static_pointer_cast<VXRAppRecmdCell>(grid.dequeueReusableCellWithReuseIdentifier(kAppRecmdCellId, path));
        cell->setBackgroundColor(orv::UIColor::whiteColor());
        cell->setAppInfos(row.is_object() && row.contains("apps") ? row["apps"] : orv::Json::array());
        cell->setDelegate(std::static_pointer_cast<VXRAppRecmdCellDelegate>(
            std::static_pointer_cast<VXRSettingViewController>(shared_from_this())));
        return cell;
    }
    auto cell = std::static_pointer_cast<VXRSettingCell>(grid.dequeueReusableCellWithReuseIdentifier(kSettingCellId, path));
    cell->setBackgroundColor(orv::UIColor::whiteColor());
    // Dequeued cells still carry what their last row showed, so both extras are hidden first and
    // each kind brings back only what it needs.
    cell->supplementaryLabel()->setHidden(true);
    cell->supplementaryImageView()->setHidden(true);
    cell->titleLabel()->setText(row.is_object() ? orv::stringReading(row.value("category_title", orv::Json())).value_or("") : "");
    switch (typeIdOf(row)) {
    case 9:
        cell->supplementaryLabel()->setHidden(false);
        cell->supplementaryLabel()->setTextColor(*style().colorFA9F00());
        cell->supplementaryLabel()->setText(cacheSize_ == kCacheSizePending ? "计算中" : VXRSettingCacheSizeText(cacheSize_));
        break;
    case 6:
        cell->supplementaryLabel()->setHidden(false);
        cell->supplementaryLabel()->setTextColor(*style().colorFA9F00());
        cell->supplementaryLabel()->setText(Utils_Version::appVersion());
        break;
    case 1: {
        auto env = sdk::KSVSdkEnvironment::sharedInstance();
        auto user = env->userInfo();
        // Both are required: a login without user information is shown as signed out, since there
        // is no picture address to read.
        if (env->hasLogin() && user) {
            // Signed in, a tap signs out: the row says so beside the account's picture.
            cell->titleLabel()->setText(kSignOutTitle);
            // An account without a picture (or one whose picture cannot be had) shows the
            // default profile picture, as the mine tab does: a signed-in row never looks empty.
            cell->supplementaryImageView()->setHidden(false);
            orv::views::setImageWithURL(*cell->supplementaryImageView(), user->logoUrl(),
                                        orv::UIImage::imageNamed("icon_profile"));
        } else {
            cell->supplementaryLabel()->setHidden(false);
            cell->supplementaryLabel()->setTextColor(*style().colorA3A3A3());
            cell->supplementaryLabel()->setText("未登录");
        }
        break;
    }
    default:
        break;
    }
    // Only the list's own last row loses its line: with the app-wall row hidden, the row above
    // it keeps its line.
    const orv::Json& section = (*listData_)[static_cast<size_t>(path.section)];
    const auto groupSize = static_cast<int64_t>(section["group"].size());
    cell->sepLineView()->setHidden(path.row == groupSize - 1);
    return cell;
}

std::shared_ptr<orv::UICollectionReusableView> VXRSettingViewController::collectionViewViewForSupplementaryElementOfKind(
    orv::UICollectionView& grid, const std::string& kind, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    if (kind != orv::UICollectionElementKindSectionHeader) return nullptr;
    auto header = std::static_pointer_cast<VXRSettingSectionView>(grid.dequeueReusableSupplementaryViewOfKind(kind, kSectionViewId, path));
    const orv::Json& section = static_cast<size_t>(path.section) < listData_->size() ? (*listData_)[static_cast<size_t>(path.section)]
                                                                                    : orv::Json();
    // Reads a text of the section; a missing key, a value that cannot be read as text or a section
    // that is not an object gives an empty string.
    auto text = [&](const char* key) {
        return section.is_object() ? orv::stringReading(section.value(key, orv::Json())).value_or("") : std::string();
    };
    header->setTitleText(text("section_title"));
    header->setIconImageName(text("section_icon"));
    return header;
}

std::optional<orv::Size> VXRSettingViewController::collectionViewLayoutSizeForItemAtIndexPath(
    orv::UICollectionView&, orv::UICollectionViewLayout&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    // The taller row has room for the icon (12 to 60) and the caption under it (61 to 72), with
    // the separator in the last point.
    return path.section == 2 && path.row == 0 ? orv::Size{320, 73} : orv::Size{320, 45};
}

std::optional<orv::Size> VXRSettingViewController::collectionViewLayoutReferenceSizeForHeaderInSection(
    orv::UICollectionView&, orv::UICollectionViewLayout&, int64_t section) {
    ORV_DCHECK_MAIN_THREAD();
    // The first header has 10 points more than the others, which appear as space above its title
    // strip.
    return section == 0 ? orv::Size{320, 30} : orv::Size{320, 20};
}

// Does nothing without a screen or a navigation controller, so callers may pass the result of a
// creation that can fail.
void VXRSettingViewController::push(const std::shared_ptr<orv::UIViewController>& screen,
                                    const std::shared_ptr<app::VXRClickTrigger>& trigger) {
    auto nav = navigationContext();
    if (screen && nav) nav->pushViewControllerWithTrigger(trigger, screen, true);
}

void VXRSettingViewController::collectionViewDidSelectItemAtIndexPath(orv::UICollectionView&, const orv::NSIndexPath& path) {
    ORV_DCHECK_MAIN_THREAD();
    const int32_t type = typeIdOf(rowAt(path));
    const auto point = pointOfType(type);
    if (!point) return;
    auto trigger = triggerAtPoint(*point, nullptr);
    // Logged before the action, so the click is recorded even if the user then cancels the alert
    // that follows.
    app::VXRClickHelper::event_page_more_click_at_trigger(trigger, *point);
    switch (type) {
    case 1:
        if (sdk::KSVSdkEnvironment::sharedInstance()->hasLogin()) requestLogout();
        else requestLogin();
        break;
    case 2: push(std::make_shared<VXRAuthViewController>()->init(), trigger); break;
    // Made by its registered name, so this code does not depend on the class's header; push()
    // ignores a null result.
    case 3: push(orv::ClassRegistry::create<orv::UIViewController>("VXRFeedbackViewController"), trigger); break;
    case 5: Appirater::rateApp(); break;
    case 6: push(std::make_shared<VXRAboutViewController>(), trigger); break;
    case 8: push(std::make_shared<VXRAppWallViewController>(), trigger); break;
    case 9: askToClearCache(trigger); break;
    default: break;
    }
}

void VXRSettingViewController::requestLogin() {
    ORV_DCHECK_MAIN_THREAD();
    VXRLoginRegisterViewController::presentWithClickTrigger(triggerAtPoint(std::nullopt, nullptr), nullptr);
}

void VXRSettingViewController::requestLogout() {
    ORV_DCHECK_MAIN_THREAD();
    auto alert = orv::UIAlertView::initWithTitle("", "确定要退出登录吗？", {}, std::string("取消"), {"确定"});
    orv::views::setHighLightTitle(*alert, std::string("确定"));
    std::weak_ptr<orv::Object> weak = weak_from_this();
    // The handler holds the screen weakly, so an alert left open does not keep it alive, and an
    // answer given after the screen is gone signs nobody out.
    alert->setClickedHandler([weak](orv::UIAlertView& shown, int64_t index) {
        auto self = std::static_pointer_cast<VXRSettingViewController>(weak.lock());
        if (!self || index == shown.cancelButtonIndex()) return;
        // Read before accountLogout(), so that the event can still name the account being left;
        // without user information the event goes out with both values empty.
        auto user = sdk::KSVSdkEnvironment::sharedInstance()->userInfo();
        app::VXRClickHelper::eventLoginTypeValue(0, std::string("-1"), user ? std::optional(user->uid()) : std::nullopt,
                                                 user ? std::optional(user->nickName()) : std::nullopt, std::nullopt);
        sdk::KSVSdk::accountLogout();
        // Reloads the sign-in row by its fixed position, after the logout, so that the cell method
        // finds hasLogin() already changed. The list must keep that row first.
        if (self->collectionView_) self->collectionView_->reloadItemsAtIndexPaths({orv::NSIndexPath{0, 0}});
        // Signed out for this run all the same; the row's "未登录" would otherwise promise more.
        if (const orv::ErrorPtr notKept = sdk::KSVSdkEnvironment::sharedInstance()->signOutNotKept())
            orv::views::showTip(*self->view(), orv::views::failureTipOf(notKept, kSignOutNotKeptTip));
    });
    alert->show();
}

// Asks before clearing and logs either answer with the same trigger as the tap on the row. Here
// the highlighted button is the one that keeps the cache, while in requestLogout() it is the one
// that confirms.
void VXRSettingViewController::askToClearCache(const std::shared_ptr<app::VXRClickTrigger>& trigger) {
    auto alert = orv::UIAlertView::initWithTitle("清除缓存", "缓存可让浏览流畅，确定要清除吗？", {}, std::string("算了"), {"清吧"});
    orv::views::setHighLightTitle(*alert, std::string("算了"));
    std::weak_ptr<orv::Object> weak = weak_from_this();
    alert->setClickedHandler([weak, trigger](orv::UIAlertView& shown, int64_t index) {
        auto self = std::static_pointer_cast<VXRSettingViewController>(weak.lock());
        if (!self) return;
        if (index == shown.cancelButtonIndex()) {
            app::VXRClickHelper::event_clean_cache_at_trigger(trigger, std::string("0"), self->cacheSize_);
            return;
        }
        // Logged before the clearing, while cacheSize_ still holds the size the user saw;
        // afterwards it is 0 or pending. If the measurement has not finished, the pending marker
        // is what gets logged.
        app::VXRClickHelper::event_clean_cache_at_trigger(trigger, std::string("1"), self->cacheSize_);
        // The folder is asked for again at the moment of clearing, not taken from the last
        // measurement.
        const orv::ErrorPtr failed = clearCacheFolder(cacheFolder());
        if (failed) {
            // What could not be cleared is still there: the row measures it again, and the
            // alert says why instead of a success.
            self->cacheSize_ = kCacheSizePending;
            self->reloadCacheCell();
            self->loadCacheSize();
            orv::UIAlertView::initWithTitle(orv::views::failureTipOf(failed, kClearFailedTitle), "", {},
                                            std::string("知道了"))->show();
            return;
        }
        // A measurement still running must not bring the old size back.
        ++self->measurement_;
        // An emptied cache needs no new measurement: the row shows "0.00MB" at once. If
        // measurement 4 was still running, the step to 5 above makes cacheSizeLoaded() unreachable
        // for its result.
        self->cacheSize_ = 0;
        self->reloadCacheCell();
        orv::UIAlertView::initWithTitle("嘿，清除完毕请验收~", "", {}, std::string("知道了"))->show();
    });
    alert->show();
}

// Opens the application itself if the system can handle its scheme, otherwise its store page. The
// click is logged in both cases, before either is tried.
void VXRSettingViewController::appRecmdCellDidSelectedApp(VXRAppRecmdCell&, const orv::Json& app) {
    ORV_DCHECK_MAIN_THREAD();
    auto text = [&](const char* key) {
        return app.is_object() ? orv::stringReading(app.value(key, orv::Json())).value_or("") : std::string();
    };
    app::VXRClickHelper::event_click_app_at_trigger(triggerAtPoint(std::nullopt, nullptr), text("name"));
    const std::string scheme = text("scheme");
    auto application = orv::UIApplication::sharedApplication();
    if (!scheme.empty()) {
        const std::string url = scheme + "://";
        if (application->canOpenURL(url)) {
            application->openURL(url);
            return;
        }
    }
    AppStoreHelper::openAppInfoPage(text("appid"));
}

}  // namespace orv::account
