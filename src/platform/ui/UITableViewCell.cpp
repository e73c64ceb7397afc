/*
 * Builds a table cell as a small view tree and places its parts by style. The text label, detail
 * label and image view are made when first asked for and live inside the content view, while the
 * accessory view and the two background views are direct children of the cell. Getters that make a
 * part and setters that swap one only ask for a new layout; layoutSubviews then computes the
 * frames. Selection and highlight are separate flags that together drive the same look. A simpler
 * header and footer view with one label follows at the end.
 */
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UITableViewCell.h"

#include <algorithm>

namespace orv {

namespace {
// Widths the platform gives its accessories.
double accessoryWidth(UITableViewCellAccessoryType t) {
    switch (t) {
        case UITableViewCellAccessoryType::DisclosureIndicator: return 33;
        case UITableViewCellAccessoryType::DetailDisclosureButton: return 67;
        case UITableViewCellAccessoryType::Checkmark: return 39;
        default: return 0;
    }
}
constexpr double kMargin = 15;
}  // namespace

UITableViewCell::UITableViewCell() : UITableViewCell(UITableViewCellStyle::Default, std::string()) {}

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(makeRect(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<UIView>(makeRect(0, 0, 320, 44))) {
    // The content view lies over the background views, so it gets no colour of its own.
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

// Merely asking for the label creates it and adds it to the content view, so later layouts take it
// into account.
const std::shared_ptr<UILabel>& UITableViewCell::textLabel() {
    ORV_DCHECK_MAIN_THREAD();
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(style_ == UITableViewCellStyle::Subtitle ? UIFont::boldSystemFontOfSize(18)
                                                                    : UIFont::boldSystemFontOfSize(20));
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

const std::shared_ptr<UILabel>& UITableViewCell::detailTextLabel() {
    ORV_DCHECK_MAIN_THREAD();
    // The Default style has no detail label, so callers get a null pointer there and must check
    // it.
    if (!detailTextLabel_ && style_ != UITableViewCellStyle::Default) {
        detailTextLabel_ = std::make_shared<UILabel>();
        detailTextLabel_->setFont(UIFont::systemFontOfSize(style_ == UITableViewCellStyle::Subtitle ? 14 : 17));
        detailTextLabel_->setTextColor(UIColor::grayColor());
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const std::shared_ptr<UIImageView>& UITableViewCell::imageView() {
    ORV_DCHECK_MAIN_THREAD();
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

// A null view removes the custom accessory, and layout goes back to the width of the accessory
// type.
void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 keeps this view behind everything else; a selected background already there moves up
    // one place, so the order holds whichever was set first.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    ORV_DCHECK_MAIN_THREAD();
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) {
        // A view set while the cell is already selected or highlighted shows at once.
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
        insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    }
    setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool) {
    ORV_DCHECK_MAIN_THREAD();
    selected_ = selected;
    // Hidden only when both flags are off, so ending a highlight leaves a selected cell's
    // background showing.
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
    if (textLabel_) textLabel_->setHighlighted(selected_ || highlighted_);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(selected_ || highlighted_);
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    ORV_DCHECK_MAIN_THREAD();
    highlighted_ = highlighted;
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
    if (textLabel_) textLabel_->setHighlighted(selected_ || highlighted_);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(selected_ || highlighted_);
}

// Goes through the setters so the labels and selected background follow the flags. Texts, image
// and accessory keep the previous row's values, so whoever reuses the cell must set them again.
void UITableViewCell::prepareForReuse() {
    ORV_DCHECK_MAIN_THREAD();
    setHighlighted(false);
    setSelected(false);
}

void UITableViewCell::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    const Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    // A custom view wins over the accessory type and adds a right margin. In a 320 wide cell a 20
    // wide view takes 35, so the content is 285 wide and the view starts at 285.
    double accessory = accessoryView_ ? accessoryView_->frame().size.width + kMargin
                                      : accessoryWidth(accessoryType_);
    if (accessoryView_) {
        Size s = accessoryView_->frame().size;
        accessoryView_->setFrame(makeRect(b.size.width - kMargin - s.width, (b.size.height - s.height) / 2,
                                          s.width, s.height));
    }
    contentView_->setFrame(makeRect(0, 0, std::max(0.0, b.size.width - accessory), b.size.height));

    const double h = contentView_->bounds().size.height, w = contentView_->bounds().size.width;
    double x = kMargin;
    // An image view without an image takes no room. A 30 wide image moves the text start from 15
    // to 60.
    if (imageView_ && imageView_->image()) {
        Size s = imageView_->image()->size();
        imageView_->setFrame(makeRect(kMargin, (h - s.height) / 2, s.width, s.height));
        x += s.width + kMargin;
    }
    const double textWidth = std::max(0.0, w - x - kMargin);
    auto lineOf = [](const std::shared_ptr<UILabel>& l) {
        // Empty text counts as no height, so the other line is centred alone.
        return l->text().empty() ? 0.0 : l->sizeThatFits(Size{}).height;
    };
    // Stacking needs both labels; with just one, the code below gives it the full height.
    if (style_ == UITableViewCellStyle::Subtitle && textLabel_ && detailTextLabel_) {
        double t = lineOf(textLabel_), d = lineOf(detailTextLabel_);
        // Centres the two lines as one block: with h 44 and lines of 22 and 17, y is 2.5 and the
        // detail starts at 24.5.
        double y = (h - t - d) / 2;
        textLabel_->setFrame(makeRect(x, y, textWidth, t));
        detailTextLabel_->setFrame(makeRect(x, y + t, textWidth, d));
        return;
    }
    if (textLabel_) textLabel_->setFrame(makeRect(x, 0, textWidth, h));
    if (detailTextLabel_) {
        double dw = std::min(textWidth, detailTextLabel_->sizeThatFits(Size{}).width);
        if (style_ == UITableViewCellStyle::Value2) {
            // A fixed 30/70 split: with x 15 and textWidth 290 the detail starts at 102 and is 203
            // wide, and the text gets 81, which leaves a gap of 6.
            detailTextLabel_->setFrame(makeRect(x + textWidth * 0.3, 0, textWidth * 0.7, h));
            if (textLabel_) textLabel_->setFrame(makeRect(x, 0, textWidth * 0.3 - 6, h));
        } else {
            // The detail keeps its fitted width at the right edge and the text gets the rest. With
            // w 320, textWidth 290 and dw 60, the detail starts at 245 and the text, 224 wide,
            // ends at 239.
            detailTextLabel_->setFrame(makeRect(w - kMargin - dw, 0, dw, h));
            if (textLabel_) textLabel_->setFrame(makeRect(x, 0, std::max(0.0, textWidth - dw - 6), h));
        }
    }
}

// Unlike in the cell, the label exists from the start, so layout needs no null check.
UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<UIView>()),
      textLabel_(std::make_shared<UILabel>()) {
    textLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    contentView_->addSubview(textLabel_);
    addSubview(contentView_);
}

void UITableViewHeaderFooterView::layoutSubviews() {
    ORV_DCHECK_MAIN_THREAD();
    contentView_->setFrame(bounds());
    // The clamp keeps the width from going negative when the view is narrower than both margins,
    // 30 in total.
    textLabel_->setFrame(makeRect(kMargin, 0, std::max(0.0, bounds().size.width - 2 * kMargin),
                                  bounds().size.height));
}

}  // namespace orv
