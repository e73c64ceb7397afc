#pragma once
// A one-line row for a guide book: its title and an arrow, the pressed look while selected.
//
// Thread-safety: main thread only.
#include <memory>

#include "discovery/Namespace.h"
#include "platform/ui/UITableViewCell.h"

namespace orv { class UILabel; }
namespace orv::store { class BookItem; }

namespace orv::discovery {

class VXRSearchBookCell : public orv::UITableViewCell {
    ORV_CLASS(VXRSearchBookCell, orv::UITableViewCell)
public:
    VXRSearchBookCell() : VXRSearchBookCell("VXRSearchBookCell") {}
    explicit VXRSearchBookCell(std::string reuseIdentifier);
    void setSelected(bool selected, bool animated = false) override;
    void setBookItem(std::shared_ptr<store::BookItem> item);
    const std::shared_ptr<store::BookItem>& bookItem() const { return bookItem_; }
    const std::shared_ptr<orv::UILabel>& bookTitleLabel() const { return title_; }

private:
    std::shared_ptr<orv::UILabel> title_;
    std::shared_ptr<store::BookItem> bookItem_;
};

}  // namespace orv::discovery
