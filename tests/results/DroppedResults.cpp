// Compiled by the dropped_results_do_not_compile test, never linked: with
// ORV_READ_THE_RESULTS every result is read and the file compiles; without it each call below
// drops what the caller must read, and the project's flags must refuse every one.
#include "guides/download/KSVDownloadManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sqlite.h"
#include "sdk/login/WZKLoginManager.h"
#include "sdk/message/KSVMessageCenter.h"
#include "sdk/patch/ZipUnpacker.h"
#include "store/db/CacheDB.h"

#ifdef ORV_READ_THE_RESULTS
#define ORV_RESULT(call) static_cast<bool>(call)
#else
#define ORV_RESULT(call) call
#endif

bool droppedResults(orv::SqliteDatabase& db, orv::sdk::KSVMessageCenter& messages,
                    orv::guides::KSVDownloadManager& downloads, const orv::sdk::WZKLoginManager& login) {
    ORV_RESULT(orv::removeItem("/nowhere/a"));                        // an ErrorPtr
    ORV_RESULT(orv::writeFileAtomically("/nowhere/b", "bytes"));      // an ErrorPtr with defaults
    ORV_RESULT(db.exec("VACUUM"));                                    // a success flag
    ORV_RESULT(orv::sdk::unpackZipArchive("/nowhere/d", "/nowhere/e"));  // a result type of its own
    ORV_RESULT(messages.saveArrayMessage());                          // a store's write
    ORV_RESULT(messages.saveIsReadMessages());
    ORV_RESULT(downloads.writeRefusalFor("/nowhere/f"));             // errors asked for, not failures
    ORV_RESULT(orv::store::CacheDB::lastWriteFailure());
    ORV_RESULT(login.signInNotKept());
    return true;
}
