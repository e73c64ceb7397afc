#pragma once
// What the store asks of the guide download list, which lives in a higher layer (guides):
// the book stored in the download list for an identifier, and whether a downloaded guide needs
// an update. The guide layer installs its model with setDefaultModel() at launch; until then
// a stand-in answers from the download table of the catalog (t_book_down) alone.
//
// Thread-safety: defaultModel() and setDefaultModel() any thread; the model's own calls are
// main thread only, as the guide download list is.
#include <memory>
#include <string>

class BookItem;

class DownloadBookModelInterface {
public:
    virtual ~DownloadBookModelInterface() = default;
    // getBookItem: the BookItem of the download list for the identifier (the last matching
    // row), null for an empty identifier or a guide that is not listed.
    virtual std::shared_ptr<BookItem> getBookItem(const std::string& bookId) = 0;
    // bookDownloadNeedUpdate:
    virtual bool bookDownloadNeedUpdate(const std::string& bookId) = 0;

    // The installed model, else the stand-in.
    static std::shared_ptr<DownloadBookModelInterface> defaultModel();
    // Null goes back to the stand-in.
    static void setDefaultModel(std::shared_ptr<DownloadBookModelInterface> model);
};

// The stand-in: reads t_book_down; a guide needs an update when the catalog's "ver" minus the
// downloaded "ver" exceeds the catalog's "num_skip_version" (the download states are not known
// here, so "must be updated" is never answered from a state).
class DownloadBookModelStandIn : public DownloadBookModelInterface {
public:
    std::shared_ptr<BookItem> getBookItem(const std::string& bookId) override;
    bool bookDownloadNeedUpdate(const std::string& bookId) override;
};
