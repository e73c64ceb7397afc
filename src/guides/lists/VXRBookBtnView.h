#pragma once
// The cover of one guide as a button: the picture at the guide's "cover" URL over the stock
// cover, darkened while pressed. Rows and strips of guides hold one each.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "guides/Namespace.h"
#include "platform/ui/UIButton.h"

namespace orv {
class UIActivityIndicatorView;
class UIImage;
class UIImageView;
}  // namespace orv
namespace orv::store { class BookItem; }

namespace orv::guides {

// Margins and size all flexible: a view that follows its superview's every change.
inline constexpr uint32_t kResizesInEveryDirection =
    orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight |
    orv::UIViewAutoresizingFlexibleLeftMargin | orv::UIViewAutoresizingFlexibleRightMargin |
    orv::UIViewAutoresizingFlexibleTopMargin | orv::UIViewAutoresizingFlexibleBottomMargin;

class VXRBookBtnView : public orv::UIButton {
    ORV_CLASS(VXRBookBtnView, orv::UIButton)
public:
    VXRBookBtnView() : VXRBookBtnView(orv::Rect{}) {}
    explicit VXRBookBtnView(const orv::Rect& frame);

    void setHighlighted(bool highlighted) override;
    void setBookCoverUrl(const std::string& url, std::shared_ptr<orv::UIImage> placeholder);
    void setBookCoverUrl(const std::string& url);
    // Only another guide object loads a picture.
    void setBookData(const std::shared_ptr<store::BookItem>& book);
    void reloadCoverImage();

    const std::shared_ptr<store::BookItem>& bookData() const { return bookData_; }
    const std::shared_ptr<orv::UIImage>& defaultImage() const { return defaultImage_; }
    const std::shared_ptr<orv::UIImageView>& bookImageView() const { return bookImageView_; }
    const std::shared_ptr<orv::UIView>& hightCoverView() const { return hightCoverView_; }
    // Loads started (tests).
    int loadCount() const { return loads_; }

private:
    std::shared_ptr<store::BookItem> bookData_;
    std::shared_ptr<orv::UIImage> defaultImage_;
    std::shared_ptr<orv::UIImageView> bookImageView_;
    std::shared_ptr<orv::UIView> hightCoverView_;
    int loads_ = 0;
};

}  // namespace orv::guides
