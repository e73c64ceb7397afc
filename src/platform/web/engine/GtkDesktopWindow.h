#pragma once
// The desktop window's toolkit half inside the engine module (see WebEngineModule.h).
//
// Thread-safety: main thread only (the toolkit's thread).
#include <memory>
#include <string>

#include "platform/web/WebEngineModule.h"

namespace orv::web_module {

// A connection to the X display of this name, held until the object goes (none: the display
// could not be opened).
class HeldXDisplay {
public:
    explicit HeldXDisplay(const std::string& name);
    ~HeldXDisplay();
    HeldXDisplay(const HeldXDisplay&) = delete;
    HeldXDisplay& operator=(const HeldXDisplay&) = delete;
    explicit operator bool() const { return display_ != nullptr; }

private:
    void* display_;
};
bool displayWorkAreaPixels(int& widthPixels, int& heightPixels);
std::unique_ptr<Window> makeGtkDesktopWindow(WindowClient& client, const std::string& title, int widthPixels,
                                             int heightPixels);

}  // namespace orv::web_module
