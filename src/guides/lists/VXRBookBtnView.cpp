/*
 * Stacks two views in a button, the cover picture below and a dimming overlay above it, and fills
 * the picture from a guide's cover URL. A new guide object, a reload and a direct URL all end in
 * the two-argument setBookCoverUrl, which counts the load and passes it to the web image helper.
 */
#include "guides/lists/VXRBookBtnView.h"

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "store/items/BookItem.h"
#include "views/UIImageViewURLWithAnimation.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::guides {

VXRBookBtnView::VXRBookBtnView(const orv::Rect& frame) : orv::UIButton(frame) {
    defaultImage_ = orv::UIImage::imageNamed("default_book_cover");
    const orv::Rect inside{{0, 0}, frame.size};
    bookImageView_ = std::make_shared<orv::UIImageView>(inside);
    bookImageView_->setAutoresizingMask(kResizesInEveryDirection);
    bookImageView_->setImage(defaultImage_);
    insertSubview(bookImageView_, 0);
    hightCoverView_ = std::make_shared<orv::UIView>(inside);
    hightCoverView_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    if (auto dim = views::VXRUIStyleConfig::sharedInstance().colorHighlighted()) hightCoverView_->setBackgroundColor(*dim);
    // The overlay spans the whole button, so with interaction on it would take the touches meant
    // for the button.
    hightCoverView_->setUserInteractionEnabled(false);
    hightCoverView_->setHidden(true);
    addSubview(hightCoverView_);
    setBackgroundColor(orv::UIColor::clearColor());
}

void VXRBookBtnView::setHighlighted(bool highlighted) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UIButton::setHighlighted(highlighted);
    if (hightCoverView_) hightCoverView_->setHidden(!highlighted);
}

void VXRBookBtnView::setBookCoverUrl(const std::string& url, std::shared_ptr<orv::UIImage> placeholder) {
    ORV_DCHECK_MAIN_THREAD();
    ++loads_;
    views::setImageWithURL(*bookImageView_, url.empty() ? views::WebImageURL() : views::WebImageURL(url),
                           std::move(placeholder));
}

void VXRBookBtnView::setBookCoverUrl(const std::string& url) {
    ORV_DCHECK_MAIN_THREAD();
    setBookCoverUrl(url, defaultImage_);
}

void VXRBookBtnView::setBookData(const std::shared_ptr<store::BookItem>& book) {
    ORV_DCHECK_MAIN_THREAD();
    // Pointers are compared, not ids: the same object with a changed cover URL is ignored here and
    // needs reloadCoverImage. A null guide passes an empty URL, with the stock cover as
    // placeholder.
    if (book == bookData_) return;
    bookData_ = book;
    setBookCoverUrl(book ? book->cover() : std::string());
}

void VXRBookBtnView::reloadCoverImage() {
    ORV_DCHECK_MAIN_THREAD();
    if (bookData_) setBookCoverUrl(bookData_->cover());
}

}  // namespace orv::guides
