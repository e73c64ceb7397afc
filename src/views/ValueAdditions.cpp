/*
 * Small text, path and run-loop helpers. Apart from performWithUnified, which keeps a table of
 * pending timers, they hold no changing state of their own.
 */
#include "views/ValueAdditions.h"

#include <map>
#include <tuple>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Uuid.h"

namespace orv::views {

std::string stringOfMonthNumber(int64_t month) {
    static const char* const names[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
    if (month >= 1 && month <= 12) return names[month - 1];
    return std::to_string(month);
}

std::string trimString(const std::string& text) { return std::string(orv::trimmed(text)); }

std::string stringCreateUUID() { return orv::uuidString(); }

std::string documentPath() { return orv::Sandbox::documentsDirectory(); }
std::string documentPath(const std::string& component) { return orv::joinPath(documentPath(), component); }
std::string libraryPath() { return orv::Sandbox::libraryDirectory(); }
std::string libraryPath(const std::string& component) { return orv::joinPath(libraryPath(), component); }

std::string filterFontName(const std::string* name) {
    if (!name || name->find(".HelveticaNeueInterface") != std::string::npos) return kDefaultFontName;
    return *name;
}

// The latest work wins: three unified calls with one key cancel the first two timers and run only
// the third's work. The target serves as an address in the key and is neither dereferenced nor
// kept alive. A call without unified leaves a pending one in place.
void performWithUnified(const void* target, const std::string& operation, const std::string& argument,
                        std::function<void()> work, bool unified) {
    if (!unified) {
        if (work) work();
        return;
    }
    using Key = std::tuple<const void*, std::string, std::string>;
    static auto* pending = new std::map<Key, orv::RunLoop::TimerId>();
    const Key key{target, operation, argument};
    if (auto it = pending->find(key); it != pending->end()) orv::RunLoop::main().cancel(it->second);
    (*pending)[key] = orv::RunLoop::main().postDelayed(0, [key, work = std::move(work)] {
        // Erased before the work runs, so that work asking for the same key again gets an entry
        // that is not erased afterwards.
        pending->erase(key);
        if (work) work();
    });
}

}  // namespace orv::views
