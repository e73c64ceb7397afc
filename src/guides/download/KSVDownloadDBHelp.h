#pragma once
// The task store of one download catalog: a SQLite file listing every task with its URL,
// paths and state. The database is opened for each operation and closed after it.
//
// Thread-safety: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "guides/download/KSVDownloadItem.h"

class KSVDownloadDBHelp {
public:
    // Creates the file with both tables when it does not exist yet.
    explicit KSVDownloadDBHelp(std::string path);

    void createDB();
    void addItem(const KSVDownloadItem& item);
    void updateState(int32_t state, const std::string& uuid);
    void removeByID(const std::string& uuid);
    // Store order; nullopt-like empty pointer when the file cannot be opened.
    std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> getAllItems();
    void printAll() {}

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
