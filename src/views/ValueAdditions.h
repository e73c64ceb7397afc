#pragma once
// Small additions to texts and objects: month names (NSString(VXR)), trimming (NSString(Trim)),
// new UUID texts (NSString(UUID)), the sandbox folders (NSString(SystemPath)), the default
// font's name (UIFont(DefaultFont) filterFontName:) and collapsed repeated calls
// (NSObject(UnifiedPerformSelector)).
//
// Thread-safety: the texts any thread; performWithUnified main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "views/Namespace.h"

namespace orv::views {

// "一" ... "十二" for 1 to 12; any other number in decimal.
std::string stringOfMonthNumber(int64_t month);
// Without white space and line breaks at both ends.
std::string trimString(const std::string& text);
// A new random UUID, 36 upper-case characters (8-4-4-4-12).
std::string stringCreateUUID();
// The Documents and Library folders of the home folder, and a component under them.
std::string documentPath();
std::string documentPath(const std::string& component);
std::string libraryPath();
std::string libraryPath(const std::string& component);

// The application's own font face, which stands for the platform's interface font.
inline constexpr const char* kDefaultFontName = "JZunYuan";
// kDefaultFontName for no name or a name of the platform's interface font
// (".HelveticaNeueInterface"), else the name.
std::string filterFontName(const std::string* name);

// NSObject(UnifiedPerformSelector): without `unified`, runs the work at once; with it, drops
// a pending call of the same target, operation and argument and schedules one after the other
// work of this run-loop pass, so that repeated requests before the loop turns run once.
void performWithUnified(const void* target, const std::string& operation, const std::string& argument,
                        std::function<void()> work, bool unified);

}  // namespace orv::views
