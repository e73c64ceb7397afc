#pragma once
// The plain views of the module tiles of the destination screen: the module tile of the
// two-column grid (title with an optional icon, an orange prefix and a grey subtitle on one
// line), the hot-place tile (picture over a caption) and the sub-destination tile (picture with
// a caption over a shadow), and the title line over the hot places. Their cells are in
// VXRDestinationCells.h.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "destinations/Namespace.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::destinations {

class VXRDestinationCatalogView : public orv::UIView {
    ORV_CLASS(VXRDestinationCatalogView, orv::UIView)
public:
    VXRDestinationCatalogView() : VXRDestinationCatalogView(orv::Rect{}) {}
    explicit VXRDestinationCatalogView(const orv::Rect& frame);

    // The number continues in orange right under the title and the subtitle follows it, cut
    // to the width left; an empty or missing icon URL drops the icon.
    void setTitle(const std::string& title, const std::string& number, const std::string& subTitle,
                  const std::string& iconUrl);
    const std::string& title() const { return title_; }
    const std::string& subTitle() const { return subTitle_; }
    const std::string& subTitleNumber() const { return subTitleNumber_; }

    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<orv::UILabel>& subTitleLabel() const { return subTitleLabel_; }
    const std::shared_ptr<orv::UILabel>& numberLabel() const { return numberLabel_; }
    const std::shared_ptr<orv::UIImageView>& icon() const { return icon_; }

private:
    std::string title_, subTitle_, subTitleNumber_;
    std::shared_ptr<orv::UILabel> titleLabel_, subTitleLabel_, numberLabel_;
    std::shared_ptr<orv::UIImageView> icon_;
};

class VXRDestinationHotPoiView : public orv::UIView {
    ORV_CLASS(VXRDestinationHotPoiView, orv::UIView)
public:
    VXRDestinationHotPoiView() : VXRDestinationHotPoiView(orv::Rect{}) {}
    explicit VXRDestinationHotPoiView(const orv::Rect& frame);

    // A picture that cannot be had (offline after the picture cache was emptied, none given)
    // leaves the tile with its caption and, for a place kind of our own (景点, 美食, ...), our
    // icon of that kind.
    void setImageUrl(const std::string& url);
    // The caption, sized to fit and centred at (W / 2, 85).
    void setTitle(const std::string& title);
    std::string title() const { return titleLabel_->text(); }
    const std::string& imageUrl() const { return imageUrl_; }

    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<orv::UILabel>& titleLabel() const { return titleLabel_; }

private:
    void showOwnIcon();

    std::string imageUrl_;
    bool pictureMissing_ = false;
    std::shared_ptr<orv::UIImageView> imageView_;
    std::shared_ptr<orv::UILabel> titleLabel_;
};

// The title line over the hot places: a star centred at x 25, "分类指南" in 12 pt grey from
// x 40, and a line from 6 points after the text to the right edge; all three on the vertical
// centre, which they keep when the view changes size.
class VXRDestinationHotPoiTitleView : public orv::UIView {
    ORV_CLASS(VXRDestinationHotPoiTitleView, orv::UIView)
public:
    VXRDestinationHotPoiTitleView() : VXRDestinationHotPoiTitleView(orv::Rect{}) {}
    explicit VXRDestinationHotPoiTitleView(const orv::Rect& frame);

    const std::shared_ptr<orv::UIImageView>& star() const { return star_; }
    const std::shared_ptr<orv::UILabel>& label() const { return label_; }
    const std::shared_ptr<orv::UIImageView>& line() const { return line_; }

private:
    std::shared_ptr<orv::UIImageView> star_;
    std::shared_ptr<orv::UILabel> label_;
    std::shared_ptr<orv::UIImageView> line_;
};

class VXRDestinationMddView : public orv::UIView {
    ORV_CLASS(VXRDestinationMddView, orv::UIView)
public:
    VXRDestinationMddView() : VXRDestinationMddView(orv::Rect{}) {}
    explicit VXRDestinationMddView(const orv::Rect& frame);

    // The shadow hides while the picture loads and comes back when the load ends, whatever
    // its outcome.
    void setImageUrl(const std::string& url);
    // A caption wider than the tile is cut at its right edge.
    void setTitle(const std::string& title);
    const std::string& imageUrl() const { return imageUrl_; }
    const std::string& title() const { return title_; }

    const std::shared_ptr<orv::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<orv::UILabel>& label() const { return label_; }
    const std::shared_ptr<orv::UIImageView>& shadow() const { return shadow_; }

private:
    std::string imageUrl_, title_;
    std::shared_ptr<orv::UIImageView> imageView_;
    std::shared_ptr<orv::UILabel> label_;
    std::shared_ptr<orv::UIImageView> shadow_;
};

}  // namespace orv::destinations
