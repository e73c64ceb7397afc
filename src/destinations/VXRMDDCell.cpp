/*
 * Builds a destination table row in code and registers it under a nib name, then recolours its
 * background panel as the row is selected or touched. The registered block makes the views and
 * hands them to the cell, which keeps only weak references, so both state setters look the panel
 * up before painting it.
 */
#include "destinations/VXRMDDCell.h"

#include "destinations/DestinationViewSupport.h"
#include "platform/foundation/ThreadCheck.h"
#include "store/items/MddItem.h"
#include "views/UIViewAdditions.h"
#include "views/VXRUIStyleConfig.h"

namespace orv::destinations {

namespace {
// An unset style colour becomes an empty optional instead of being dereferenced.
std::optional<orv::UIColor> colour(const orv::views::VXRUIStyleConfig::Color& c) {
    return c ? std::optional<orv::UIColor>(*c) : std::nullopt;
}
}  // namespace

void VXRMDDCell::setSelected(bool selected, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::setSelected(selected, animated);
    auto& style = orv::views::VXRUIStyleConfig::sharedInstance();
    if (auto panel = bgContaintView()) panel->setBackgroundColor(colour(selected ? style.colorHighlighted() : style.colorF3F3F3()));
}

// Paints the same panel as setSelected, so whichever of the two ran last decides the colour.
void VXRMDDCell::setHighlighted(bool highlighted, bool animated) {
    ORV_DCHECK_MAIN_THREAD();
    orv::UITableViewCell::setHighlighted(highlighted, animated);
    if (auto panel = bgContaintView())
        panel->setBackgroundColor(highlighted ? colour(orv::views::VXRUIStyleConfig::sharedInstance().colorHighlighted())
                                              : orv::UIColor::clearColor());
}

void VXRMDDCell::registerNib() {
    orv::views::registerNib("VXRMDDCell", [](const std::shared_ptr<orv::Object>&) {
        auto cell = std::make_shared<VXRMDDCell>(orv::UITableViewCellStyle::Default, "VXRMDDCell");
        cell->setFrame(orv::makeRect(0, 0, 320, 44));
        cell->setSelectionStyle(orv::UITableViewCellSelectionStyle::None);
        // One point shorter than the row, so a strip of the cell stays uncovered below the panel.
        auto panel = std::make_shared<orv::UIView>(orv::makeRect(0, 0, 320, 43));
        panel->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
        auto name = clearLabel(15, 0x606060);
        name->setFrame(orv::makeRect(15, 12, 200, 20));
        auto books = clearLabel(12, 0xA4A4A4);
        books->setFrame(orv::makeRect(215, 12, 90, 20));
        books->setTextAlignment(orv::NSTextAlignment::Right);
        // Keeps the 15-point right margin (320 - 215 - 90) when the panel widens.
        books->setAutoresizingMask(orv::UIViewAutoresizingFlexibleLeftMargin);
        panel->addSubview(name);
        panel->addSubview(books);
        // The view tree must own the panel and labels, since the cell's weak references would
        // otherwise expire when this block returns.
        cell->contentView()->addSubview(panel);
        cell->setBgContaintView(panel);
        cell->setMddNameLabel(name);
        cell->setBookNumLabel(books);
        return std::vector<std::shared_ptr<orv::Object>>{cell};
    });
}

}  // namespace orv::destinations
