#pragma once
// Two views of the search results.
//
// VXRSearchMddCell: the row of one destination found: its name in the accent orange, then on
// the same line, 7 points after it, the name of the destination it belongs to in grey (left
// out when the name already reaches x 300).
//
// VXRFloatSectioinHeaderView: a 40-point section header: an icon, a short grey title on a
// tab-like picture that ends 8 points after the title, and a line picture over the rest of the
// width.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "platform/ui/UITableViewCell.h"
#include "views/Namespace.h"

namespace orv {
class UIImageView;
class UILabel;
}  // namespace orv
namespace orv::store {
class MddItem;
}

namespace orv::views {

class VXRSearchMddCell : public orv::UITableViewCell {
    ORV_CLASS(VXRSearchMddCell, orv::UITableViewCell)
public:
    static constexpr double kNameX = 38;
    static constexpr double kParentGap = 7;
    static constexpr double kParentLimitX = 300;

    VXRSearchMddCell() : VXRSearchMddCell(orv::UITableViewCellStyle::Default, "VXRSearchBookCell") {}
    VXRSearchMddCell(orv::UITableViewCellStyle style, std::string reuseIdentifier);

    void setMddItem(const std::shared_ptr<store::MddItem>& item);
    const std::shared_ptr<store::MddItem>& mddItem() const { return mddItem_; }
    const std::shared_ptr<orv::UILabel>& mddNameLabel() const { return mddNameLabel_; }
    const std::shared_ptr<orv::UILabel>& parentMddLabel() const { return parentMddLabel_; }
    const std::shared_ptr<orv::UIImageView>& sepLineView() const { return sepLineView_; }

private:
    std::shared_ptr<orv::UILabel> mddNameLabel_;
    std::shared_ptr<orv::UILabel> parentMddLabel_;
    std::shared_ptr<orv::UIImageView> sepLineView_;
    std::shared_ptr<store::MddItem> mddItem_;
};

class VXRFloatSectioinHeaderView : public orv::UIView {
    ORV_CLASS(VXRFloatSectioinHeaderView, orv::UIView)
public:
    static constexpr double kHeight = 40;

    VXRFloatSectioinHeaderView() = default;
    explicit VXRFloatSectioinHeaderView(const orv::Rect& frame) : orv::UIView(frame) {}
    static std::shared_ptr<VXRFloatSectioinHeaderView> initWithIcon(const std::string& imageName,
                                                                    const std::string& sectionText);

    const std::shared_ptr<orv::UIImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<orv::UILabel>& sectionTextLabel() const { return sectionTextLabel_; }
    const std::shared_ptr<orv::UIImageView>& textLabelBgImageView() const { return textLabelBgImageView_; }
    const std::shared_ptr<orv::UIImageView>& sectionSepImageView() const { return sectionSepImageView_; }

private:
    std::shared_ptr<orv::UIImageView> iconImageView_;
    std::shared_ptr<orv::UILabel> sectionTextLabel_;
    std::shared_ptr<orv::UIImageView> textLabelBgImageView_;
    std::shared_ptr<orv::UIImageView> sectionSepImageView_;
};

}  // namespace orv::views
