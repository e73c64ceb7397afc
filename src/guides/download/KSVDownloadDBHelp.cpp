#include "guides/download/KSVDownloadDBHelp.h"

#include <map>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sqlite.h"

#include <nlohmann/json.hpp>

bool KSVDownloadIsSafeID(const std::string& uuid) {
    if (uuid.empty()) return false;
    for (unsigned char c : uuid) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

KSVDownloadDBHelp::KSVDownloadDBHelp(std::string path) : path_(std::move(path)) {
    if (!orv::fileExists(path_)) createDB();
}

void KSVDownloadDBHelp::createDB() {
    auto db = orv::SqliteDatabase::open(path_);
    if (!db) return;
    db->exec("CREATE TABLE DownloadTasks(ID text,URL text,LocalPath text,TempPath text,State "
             "smallint,PRIMARY KEY (ID))");
    db->exec("CREATE TABLE UserInfo(ID text,KeyName text,strValue text,intValue text)");
}

// Values are bound, never placed into the statement text: ids and paths come from URLs.
void KSVDownloadDBHelp::addItem(const KSVDownloadItem& item) {
    if (auto db = orv::SqliteDatabase::open(path_)) {
        auto st = db->prepare(
            "insert into DownloadTasks(ID,URL,LocalPath,TempPath,State) values(?,?,?,?,?)");
        st.bindText(1, item.uuid).bindText(2, item.url).bindText(3, item.localPath)
            .bindText(4, item.tempPath).bindInt(5, item.state);
        st.execute();
    }
    printAll();
}

void KSVDownloadDBHelp::updateState(int32_t state, const std::string& uuid) {
    if (auto db = orv::SqliteDatabase::open(path_)) {
        auto st = db->prepare("update DownloadTasks set state=? where ID=?");
        st.bindInt(1, state).bindText(2, uuid);
        st.execute();
    }
    printAll();
}

void KSVDownloadDBHelp::removeByID(const std::string& uuid) {
    if (auto db = orv::SqliteDatabase::open(path_)) {
        auto st = db->prepare("delete from DownloadTasks where ID=?");
        st.bindText(1, uuid);
        st.execute();
    }
    printAll();
}

std::unique_ptr<std::vector<std::shared_ptr<KSVDownloadItem>>> KSVDownloadDBHelp::getAllItems() {
    auto db = orv::SqliteDatabase::open(path_);
    if (!db) return nullptr;
    auto items = std::make_unique<std::vector<std::shared_ptr<KSVDownloadItem>>>();
    std::map<std::string, std::shared_ptr<KSVDownloadItem>> byId;
    auto st = db->prepare("select * from DownloadTasks");
    while (st.valid() && st.step()) {
        auto item = std::make_shared<KSVDownloadItem>();
        item->tempPath = st.text("TempPath").value_or("");
        item->localPath = st.text("LocalPath").value_or("");
        item->state = static_cast<int32_t>(st.integer("State"));
        item->url = st.text("URL").value_or("");
        item->uuid = st.text("ID").value_or("");
        items->push_back(item);
        byId[item->uuid] = item;
    }
    // The created table has no "Value" column; the text value is what a row carries.
    auto info = db->prepare("select * from UserInfo");
    while (info.valid() && info.step()) {
        auto it = byId.find(info.text("ID").value_or(""));
        if (it == byId.end()) continue;
        auto& item = it->second;
        if (!item->userInfo) item->userInfo = std::make_shared<orv::Json>(orv::Json::object());
        auto value = info.text("strValue");
        (*item->userInfo)[info.text("KeyName").value_or("")] =
            value ? orv::Json(*value) : orv::Json(nullptr);
    }
    return items;
}
