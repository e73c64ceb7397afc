/*
 * Builds a wide button from a stretched background and a content panel, then changes its texts and
 * icon on request. The main text is centred first, and the icon, the arrow over it and the state
 * text are placed from its frame, so that order has to stay. One later call sets both texts and
 * swaps the icon when the finished state differs from the one held.
 */
#include "guides/lists/VXRMDDHomeDownloadButton.h"

#include <cmath>

#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::guides {

VXRMDDHomeDownloadButton::VXRMDDHomeDownloadButton(const orv::Rect& frame) : orv::UIButton(frame) {
    setBackgroundColor(orv::UIColor::clearColor());
    const double w = frame.size.width, h = frame.size.height;
    // Inset by 8 at the left, right and top but reaching the bottom edge: a 320 by 60 button gets
    // a panel 304 wide and 52 high.
    const orv::Rect panel = orv::makeRect(8, 8, w - 16, h - 8);
    auto background = std::make_shared<orv::UIImageView>(panel);
    // The round picture stretched around its centre: a bar with round ends.
    if (auto round = orv::UIImage::imageNamed("home_btn_bg"))
        background->setImage(round->stretchableImageWithLeftCapWidth(std::floor(round->size().width / 2),
                                                                     std::floor(round->size().height / 2)));
    background->setUserInteractionEnabled(false);
    addSubview(background);
    auto content = std::make_shared<orv::UIView>(panel);
    // Touches pass through the decoration, so the button itself receives them.
    content->setUserInteractionEnabled(false);
    addSubview(content);

    nameLabel_ = std::make_shared<orv::UILabel>();
    nameLabel_->setText(std::string("离线攻略"));
    nameLabel_->setTextColor(orv::UIColor::whiteColor());
    nameLabel_->setTextAlignment(orv::NSTextAlignment::Center);
    nameLabel_->setBackgroundColor(orv::UIColor::clearColor());
    nameLabel_->setFont(orv::UIFont::systemFontOfSize(18));
    // The label needs its fitted size before it is centred, and the positions below read the
    // resulting frame. A text 72 wide in a 304 panel starts at (304 - 72) / 2 = 116.
    nameLabel_->sizeToFit();
    nameLabel_->setCenter({panel.size.width / 2, panel.size.height / 2});
    content->addSubview(nameLabel_);

    downloadImage_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed(imageName_));
    auto icon = downloadImage_->frame();
    icon.origin = {nameLabel_->frame().origin.x - 5 - icon.size.width, (panel.size.height - icon.size.height) / 2};
    downloadImage_->setFrame(icon);
    downloadImage_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(downloadImage_);

    auto holder = std::make_shared<orv::UIView>(orv::Rect{{0, 0}, panel.size});
    holder->setUserInteractionEnabled(false);
    holder->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth);
    downloadImage2_ = std::make_shared<orv::UIImageView>(orv::UIImage::imageNamed("icon_download_arrow"));
    auto arrow = downloadImage2_->frame();
    // The holder starts at the panel's origin, so icon coordinates hold inside it. With the icon
    // at 91 and 20 wide, an arrow 10 wide goes to 91 + 10 - 5 = 96, centred over it.
    arrow.origin = {icon.origin.x + icon.size.width / 2 - arrow.size.width / 2, icon.origin.y};
    downloadImage2_->setFrame(arrow);
    holder->addSubview(downloadImage2_);
    content->addSubview(holder);

    const double left = nameLabel_->frame().origin.x + nameLabel_->frame().size.width + 5;
    // Takes the rest of the panel: for a text from 116 to 188 it starts at 193 and is 304 - 193 =
    // 111 wide.
    stateLabel_ = std::make_shared<orv::UILabel>(orv::makeRect(left, 0, panel.size.width - left, panel.size.height));
    stateLabel_->setFont(orv::UIFont::systemFontOfSize(10));
    stateLabel_->setTextColor(orv::UIColor::whiteColor());
    stateLabel_->setBackgroundColor(orv::UIColor::clearColor());
    stateLabel_->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(stateLabel_);
}

void VXRMDDHomeDownloadButton::setStateMainString(const std::optional<std::string>& main,
                                                  const std::optional<std::string>& desp, bool finished) {
    ORV_DCHECK_MAIN_THREAD();
    nameLabel_->setText(main && !main->empty() ? *main : std::string("下载攻略"));
    if (desp && !desp->empty()) stateLabel_->setText("( " + *desp + " )");
    // The texts are already set here, so an unchanged state skips only the icon work. A new button
    // counts as unfinished, so a first call with false keeps its initial icon.
    if (finished == isFinished_) return;
    isFinished_ = finished;
    ++iconChanges_;
    imageName_ = finished ? "icon_downloadfinish" : "icon_download";
    const auto origin = downloadImage_->frame().origin;
    downloadImage_->setImage(orv::UIImage::imageNamed(imageName_));
    // The new picture keeps the old origin but takes its own size; if it cannot be loaded, the
    // frame stays as it was.
    if (auto image = downloadImage_->image()) downloadImage_->setFrame(orv::Rect{origin, image->size()});
    downloadImage2_->setHidden(finished);
}

}  // namespace orv::guides
