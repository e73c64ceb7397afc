#pragma once
// One download's persistent record: id, source, destination, temporary file and state.
//
// Thread-safety: main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "guides/Namespace.h"
#include "platform/foundation/Json.h"

namespace orv::guides {

// State codes, as kept in the task store.
enum KSVDownloadState : int32_t {
    KSVDownloadStateNew = 0,
    KSVDownloadStateStop = 1,
    KSVDownloadStateRunning = 2,
    KSVDownloadStateError = 3,
    KSVDownloadStatePause = 4,
    KSVDownloadStateWaiting = 5,
    KSVDownloadStateFinish = 6,
};

struct KSVDownloadItem {
    std::string uuid;
    int32_t state = KSVDownloadStateNew;
    std::string url;
    std::string localPath;
    std::string tempPath;
    // Extra values of the task, filled from the store's UserInfo rows at load.
    std::shared_ptr<orv::Json> userInfo;
};

// Task ids become file and folder names: only ASCII letters, digits, "_" and "-" pass.
bool KSVDownloadIsSafeID(const std::string& uuid);

}  // namespace orv::guides
