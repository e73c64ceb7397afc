#pragma once
// VXRDataViewController: the base of screens that show one data item. When the screen is
// first shown (presented, or pushed onto its parent; not when it shows again after a screen
// that covered it goes away) it asks for cached data, then for fresh data, and builds its
// interface once the first item arrives. It fixes the order of the steps and leaves each step
// to subclasses:
//   loadCacheData()            an item from a cache, or null [null]
//   refreshData(completion)    fetch, then call completion with the item or null
//                              [completion(null) at once]
//   buildDataUI()              build the interface for the data; set isbuildDataUI() so it
//                              runs once [nothing]
//   dataItemDidChange(item)    show the item [nothing]
//   setLoading(), setError()   [nothing]; setError() runs when the fresh data is null
// An item (non-null) given to setDataItem runs buildDataUI() (unless built) and then
// dataItemDidChange(); a null item changes nothing. The completion holds the screen weakly.
//
// Items are values that are not changed once made: the screen keeps the item it is given.
//
// Thread-safety: main thread only.
#include <functional>
#include <memory>

#include "app/Namespace.h"
#include "app/VXRBaseViewController.h"

namespace orv::app {

class VXRDataViewController : public VXRBaseViewController {
    ORV_CLASS(VXRDataViewController, VXRBaseViewController)
public:
    using DataCompletion = std::function<void(const std::shared_ptr<orv::Object>& item)>;

    void viewWillAppear(bool animated) override;

    virtual std::shared_ptr<orv::Object> loadCacheData() { return nullptr; }
    virtual void refreshData(DataCompletion completion);
    virtual void setLoading() {}
    virtual void setError() {}
    virtual void buildDataUI() {}
    virtual void dataItemDidChange(const std::shared_ptr<orv::Object>& item) {}

    void setDataItem(std::shared_ptr<orv::Object> item);
    const std::shared_ptr<orv::Object>& dataItem() const { return dataItem_; }
    bool isbuildDataUI() const { return isbuildDataUI_; }
    void setIsbuildDataUI(bool built) { isbuildDataUI_ = built; }
    // Places for a subclass's loading and error views; the base does not use them.
    const std::shared_ptr<orv::UIView>& loadingView() const { return loadingView_; }
    void setLoadingView(std::shared_ptr<orv::UIView> view) { loadingView_ = std::move(view); }
    const std::shared_ptr<orv::UIView>& errorButton() const { return errorButton_; }
    void setErrorButton(std::shared_ptr<orv::UIView> view) { errorButton_ = std::move(view); }

private:
    std::shared_ptr<orv::Object> dataItem_;
    bool isbuildDataUI_ = false;
    std::shared_ptr<orv::UIView> loadingView_;
    std::shared_ptr<orv::UIView> errorButton_;
};

}  // namespace orv::app
