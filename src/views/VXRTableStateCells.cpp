/*
 * Lays out the two rows that stand for a list's state. The "more" row switches between text and
 * spinner directly in setInfoText and leaves the centring to layoutSubviews. The empty row works
 * the other way round: its setters just store values, and layoutSubviews reads them to decide what
 * is shown and where, so a change needs a new layout pass to appear.
 */
#include "views/VXRTableStateCells.h"

#include <cmath>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/TextLayout.h"
#include "views/UILabelAdditions.h"
#include "views/UIViewSetFrame.h"
#include "views/VXRActivityIndicatorView.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::views {

// ---- VXRTableMoreCell -----------------------------------------------------------------------

VXRTableMoreCell::VXRTableMoreCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
    : orv::UITableViewCell(style, std::move(reuseIdentifier)) {
    infoLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(0, 13, 320, 14));
    infoLabel_->setFont(orv::UIFont::systemFontOfSize(13));
    makeClear(infoLabel_);
    infoLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    infoLabel_->setTextColor(orv::UIColor::colorWithRGB(0x787878));
    spinner_ = VXRActivityIndicatorView::defaultActivityIndicatorView();
    spinner_->setColor(*VXRUIStyleConfig::sharedInstance().colorFA9F00());
    spinner_->setHidesWhenStopped(true);
    spinner_->setHidden(true);
    // Hidden until a "more" request runs: a row that never loads shows no ticking spinner.
    spinner_->stopAnimating();
    contentView()->addSubview(infoLabel_);
    contentView()->addSubview(spinner_);
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
}

void VXRTableMoreCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::layoutSubviews();
    // Moves the label sideways only; its y of 13 stays as set. This replaces whatever x
    // setInfoText gave it.
    setCenterX(infoLabel_, boundsCenterX(this));
    spinner_->setCenter(boundsCenter(this));
}

// In state 0 the text argument is dropped, so the caller has to pass the text again when it leaves
// that state.
void VXRTableMoreCell::setInfoText(const std::string& text, int32_t state) {
    ORV_DCHECK_MAIN_THREAD();
    state_ = state;
    if (state != 0) {
        spinner_->stopAnimating();
        infoLabel_->setHidden(false);
        infoLabel_->setText(text);
        infoLabel_->setFrame(orv::makeRect(10, 13, 205, 14));
        // The x of 10 above is provisional: the layout requested here centres the label, which
        // puts it at (320 - 205) / 2 = 57.5 in a row 320 wide.
        setNeedsLayout();
    } else {
        // Undoes the explicit hiding done in the constructor before the spinner starts.
        spinner_->setHidden(false);
        spinner_->startAnimating();
        infoLabel_->setHidden(true);
    }
}

// ---- VXRTableEmptyCell ----------------------------------------------------------------------

VXRTableEmptyCell::VXRTableEmptyCell(orv::UITableViewCellStyle style, std::string reuseIdentifier)
    : orv::UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
    activityView_ = VXRActivityIndicatorView::defaultActivityIndicatorView();
    activityView_->stopAnimating();
    activityView_->setHidden(true);
    // Picture and text get no content or frame here; layoutSubviews fills them in from the stored
    // state.
    tipsImageView_ = std::make_shared<orv::UIImageView>(orv::Rect{});
    tipsLabelView_ = std::make_shared<orv::UILabel>(orv::Rect{});
    tipsLabelView_->setFont(orv::UIFont::systemFontOfSize(13));
    tipsLabelView_->setTextAlignment(orv::NSTextAlignment::Center);
    makeClear(tipsLabelView_);
    contentView()->addSubview(activityView_);
    contentView()->addSubview(tipsImageView_);
    contentView()->addSubview(tipsLabelView_);
    contentView()->setBackgroundColor(orv::UIColor::clearColor());
}

void VXRTableEmptyCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::layoutSubviews();
    // Any unknown state counts as loading. Returning here leaves the old picture and text in their
    // views, but hidden.
    if (state_ != 1 && state_ != 2) {
        tipsImageView_->setHidden(true);
        tipsLabelView_->setHidden(true);
        activityView_->startAnimating();
        activityView_->setCenter(boundsCenter(this));
        return;
    }
    tipsImageView_->setHidden(false);
    tipsLabelView_->setHidden(false);
    activityView_->stopAnimating();
    tipsLabelView_->setText(emptyText_.value_or(""));
    // State 1 may have no picture, in which case its size counts as zero below and the text is
    // placed alone.
    auto picture = state_ == 1 ? emptyImage_ : orv::UIImage::imageNamed("re_load");
    tipsImageView_->setImage(picture);
    const orv::Size pictureSize = picture ? picture->size() : orv::Size{};
    const orv::Size textSize = emptyText_ && !emptyText_->empty()
                                   ? orv::TextLayout::sizeWithFont(*emptyText_, tipsLabelView_->font())
                                   : orv::Size{};
    double block = std::trunc(pictureSize.height);
    // The height to centre includes the text and 10 more points when there is text to show. A
    // picture 60 high with text 13 high gives 83; in a row 400 high the picture then starts at
    // (400 - 83) / 2 = 158.5, cut to 158, and the label at 158 + 60 + 5 = 223. Without text the
    // picture is centred by itself.
    if (std::trunc(textSize.height) >= 1) block = std::trunc(block + textSize.height + 10);
    const double width = boundsWidth(this), height = boundsHeight(this);
    tipsImageView_->setFrame(orv::makeRect(std::trunc((width - pictureSize.width) / 2),
                                           std::trunc((height - block) / 2), pictureSize.width,
                                           pictureSize.height));
    // The label spans the whole row, so its centred alignment does the horizontal placing. It
    // depends on the picture's frame, which must be set first.
    tipsLabelView_->setFrame(orv::makeRect(0, std::trunc(frameYAndHeight(tipsImageView_) + 5), width, 13));
}

}  // namespace orv::views
