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
// Thread-safety: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "guides/Namespace.h"
#include "guides/download/KSVDownloadItem.h"

namespace orv::guides {

class KSVDownloadDBHelp {
public:
    // Makes the file and the tables it lacks. A file that cannot be read back is set aside as
    // "<path>.damaged" (logged) and made anew with the tasks that still read in it.
    explicit KSVDownloadDBHelp(std::string path);

    void createDB();
    void addItem(const KSVDownloadItem& item);
    void updateState(int32_t state, const std::string& uuid);
    void removeByID(const std::string& uuid);
    // Store order; nullopt-like empty pointer when the file cannot be opened.
    std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> getAllItems();
    // Returns once every write asked for so far is in the file.
    static void waitForWrites();
    void printAll() {}

    const std::string& path() const { return path_; }

private:
    std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> readAllItems();

    std::string path_;
    // Neither on the disk nor queued when this helper was made, and nothing queued since.
    bool fresh_ = false;
};

}  // namespace orv::guides
