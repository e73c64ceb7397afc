#include "guides/GuidesRegistration.h"

#include <mutex>

#include "guides/book/DownloadBookModel.h"
#include "platform/foundation/ClassRegistry.h"

namespace orv::guides {

void orv_guides_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Looked up by name, the list answers its one shared instance.
        orv::registerClass<DownloadBookModel>([] { return DownloadBookModel::defaultModel(); });
        DownloadBookModelInterface::setDefaultModel(DownloadBookModel::defaultModel());
    });
}

}  // namespace orv::guides
