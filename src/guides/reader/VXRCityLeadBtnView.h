#pragma once
// VXRCityLeadBtnView: a square button for one top-level category of a guide: its icon over
// its title on a bordered background. An entry with its own icon URL shows that picture; else
// the icon is the resource the fixed table gives for the title (exact text), "icon_default"
// for any other title. Half transparent while highlighted.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>

#include "guides/Namespace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace orv::guides {

class VXRChapterItem;

class VXRCityLeadBtnView : public orv::UIButton {
    ORV_CLASS(VXRCityLeadBtnView, orv::UIButton)
public:
    VXRCityLeadBtnView() : VXRCityLeadBtnView(orv::Rect{}) {}
    explicit VXRCityLeadBtnView(const orv::Rect& frame);

    const std::shared_ptr<VXRChapterItem>& item() const { return item_; }
    void setItem(const std::shared_ptr<VXRChapterItem>& item);
    void setTitle(const std::string& title, const std::string& iconUrl);
    void setHighlighted(bool highlighted) override;

    // The resource icon of a category title (views::categoryIconName).
    static std::string iconNameForTitle(const std::string& title);

    const std::shared_ptr<orv::UIImageView>& chapterIcon() const { return chapterIcon_; }
    const std::shared_ptr<orv::UILabel>& chapterTitle() const { return chapterTitle_; }

private:
    std::shared_ptr<VXRChapterItem> item_;
    std::shared_ptr<orv::UIImageView> background_;
    std::shared_ptr<orv::UIImageView> chapterIcon_;
    std::shared_ptr<orv::UILabel> chapterTitle_;
};

}  // namespace orv::guides
