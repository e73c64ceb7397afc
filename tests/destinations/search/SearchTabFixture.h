#pragma once
// The search tab at the root of its navigation stack on the key window, against the local
// service (its search over the sample content), with helpers that type, search and read the
// adapter's tables.
#include <future>
#include <memory>
#include <string>

#include "SearchFixture.h"
#include "app/search/VXRSearchDisplayAdapter.h"
#include "destinations/search/VXRSearchViewController.h"
#include "platform/ui/DeviceInput.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

namespace searchtest {

constexpr const char* kMddPath = "/nb/orvianta/mdd.php";
constexpr const char* kNotePath = "/nb/orvianta/travelnote.php";
constexpr const char* kSuggestPath = "/nb/orvianta/suggest.php";

class SearchTab : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        screen = std::make_shared<VXRSearchViewController>();
        tabNav = VXRNavigationController::initWithRootViewController(screen);
        beforeTheScreenShows();
        frame.show(tabNav);
        adapter = screen->mySearchDisplayController();
    }

    // What a fixture sets up before the screen shows and sends its first requests (a hold).
    virtual void beforeTheScreenShows() {}

    void activate() {
        ASSERT_TRUE(screen->searchBar()->becomeFirstResponder());
        Frame::settle();
    }
    // Types as the keyboard does: one character at a time, in one pass of the loop.
    void type(const std::string& text) { ASSERT_TRUE(orv::DeviceInput::typeText(screen->searchBar()->searchField(), text)); }
    // The bar's text, then the search button.
    void search(const std::string& text) {
        screen->searchBar()->setText(text);
        adapter->searchBarSearchButtonClicked(*screen->searchBar());
    }
    const std::shared_ptr<orv::UITableView>& results() const { return adapter->searchResultsTableView(); }
    int64_t rows(orv::UITableView& table, int64_t section = 0) {
        table.reloadData();
        return table.numberOfRowsInSection(section);
    }
    // The requests of a path that carried this search type.
    size_t requestsOfType(const std::string& path, const std::string& type) const {
        size_t n = 0;
        for (const auto& r : service.requests(path)) n += r.param("type") == type ? 1 : 0;
        return n;
    }

    std::shared_ptr<VXRSearchViewController> screen;
    std::shared_ptr<VXRNavigationController> tabNav;
    std::shared_ptr<VXRSearchDisplayAdapter> adapter;
};

}  // namespace searchtest
