#pragma once
// The task store of one download catalog: a SQLite file listing every task with its URL,
// paths and state. The database is opened for each operation and closed after it.
//
// Each commit waits for the disk (tens of milliseconds on a busy one), and the main thread must
// not wait with it while downloads start and change state: the writes of every task store of
// the process run in the order they were asked for on one background queue, and a read waits
// for the writes asked for before it. A write still queued when the process is killed is lost
// (the file itself stays sound).
//
// Thread-safety: main thread only (checked where it is entered, in debug builds).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "guides/download/KSVDownloadItem.h"

namespace orv::guides {

// The tasks read on the store's queue as a file was made (defined with the helper).
struct KSVDownloadReadAhead;

class KSVDownloadDBHelp {
public:
    // Makes the file and the tables it lacks. A file that cannot be read back is set aside as
    // "<path>.damaged" (logged) and made anew with the tasks that still read in it. The tasks
    // are read on the queue right after (or were, by prefetchAllItems): the first
    // getAllItems takes that read unless a write was asked for since.
    explicit KSVDownloadDBHelp(std::string path);

    // Starts what a helper made for `path` starts (the file made and its tasks read) now, on
    // the queue, for a helper made later: a launch goes on with other work meanwhile instead
    // of waiting for the file when it makes the download list. Nothing when it was started
    // already and no helper took it yet.
    static void prefetchAllItems(const std::string& path);

    void createDB();
    void addItem(const KSVDownloadItem& item);
    void updateState(int32_t state, const std::string& uuid);
    void removeByID(const std::string& uuid);
    // Writes the item's local and temporary paths to its row.
    void updatePaths(const KSVDownloadItem& item);
    using Items = std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>>;
    // Store order; nullopt-like empty pointer when the file cannot be opened.
    Items getAllItems();
    // The same read without waiting for it: `then` gets the tasks on the queue, after the
    // writes asked for before (so a caller that waits for the writes waits for it too).
    void getAllItemsThen(std::function<void(Items)> then);
    // Returns once every write asked for so far is in the file.
    static void waitForWrites();
    void printAll() {}

    const std::string& path() const { return path_; }

private:
    // A write was asked for: neither a fresh file nor the read made ahead holds any longer.
    void wrote() {
        fresh_ = false;
        readAhead_.reset();
    }

    std::string path_;
    // Neither on the disk nor queued when this helper was made, and nothing queued since.
    bool fresh_ = false;
    // The read made as the file was made, until getAllItems takes it or a write is asked for.
    std::shared_ptr<KSVDownloadReadAhead> readAhead_;
};

}  // namespace orv::guides
