#pragma once
// The desktop window's toolkit half inside the engine module (see WebEngineModule.h).
#include <memory>
#include <string>

#include "platform/web/WebEngineModule.h"

namespace orv::web_module {

bool canOpenXDisplayNamed(const std::string& name);
bool displayWorkAreaPixels(int& widthPixels, int& heightPixels);
std::unique_ptr<Window> makeGtkDesktopWindow(WindowClient& client, const std::string& title, int widthPixels,
                                             int heightPixels);

}  // namespace orv::web_module
