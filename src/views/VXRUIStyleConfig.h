#pragma once
// VXRUIStyleConfig: the one place that hands out the shared colours and fonts (the orange
// accent, the greys of separators, texts and backgrounds, the rank colours, the pressed-row
// overlay and the two small system fonts).
//
// Each value is cached weakly: it is made on first use, the same object is answered while
// somebody holds it, and it is made again once nobody does. A setter puts a value into the
// weak cache (it stays only while somebody else holds it). The values are shared pointers so
// that "the same object" can be told; read them with `*`.
//
// Thread-safety: sharedInstance() any thread (made once); the getters and setters take the
// instance's lock, so any thread, though views use them on the main thread.
#include <memory>
#include <mutex>

#include "views/Namespace.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

namespace orv::views {

class VXRUIStyleConfig {
public:
    using Color = std::shared_ptr<const orv::UIColor>;
    using Font = std::shared_ptr<const orv::UIFont>;

    static VXRUIStyleConfig& sharedInstance();

    // The accent orange: #F39C11 (not #FA9F00, whatever the name says).
    Color colorFA9F00();
    Color colorDFDFDF();
    Color colorF8B848();
    Color colorF6D192();
    Color colorD1D1D1();
    Color colorE3E3E3();
    Color color696969();
    Color colorF3F3F3();
    Color colorA3A3A3();
    Color color333333();
    Color color787878();
    // Black at alpha 0.05: the overlay of a pressed row.
    Color colorHighlighted();
    Color colorRank1();               // colorFA9F00
    Color colorRank2();               // colorF8B848
    Color colorRank3();               // colorF6D192
    Color colorRankDefault();         // colorD1D1D1
    Color colorCommonCellNormalBg();  // colorF3F3F3
    Font font12();
    Font font14();

    void setColorFA9F00(const Color& c);
    void setColorDFDFDF(const Color& c);
    void setColorF8B848(const Color& c);
    void setColorF6D192(const Color& c);
    void setColorD1D1D1(const Color& c);
    void setColorE3E3E3(const Color& c);
    void setColor696969(const Color& c);
    void setColorF3F3F3(const Color& c);
    void setColorA3A3A3(const Color& c);
    void setColor333333(const Color& c);
    void setColor787878(const Color& c);
    void setColorHighlighted(const Color& c);
    void setFont14(const Font& f);
    void setFont12(const Font& f);

private:
    enum Slot { FA9F00, DFDFDF, F8B848, F6D192, D1D1D1, E3E3E3, C696969, F3F3F3, A3A3A3, C333333,
                C787878, Highlighted, SlotCount };
    Color color(Slot slot);
    void setColor(Slot slot, const Color& c);
    Font font(std::weak_ptr<const orv::UIFont>& field, double size);

    std::mutex mutex_;
    std::weak_ptr<const orv::UIColor> colors_[SlotCount];
    std::weak_ptr<const orv::UIFont> font12_, font14_;
};

}  // namespace orv::views
