/*
 * Fills the class registry with the UI layer's classes: the views, cells, layout, image, layer and
 * animation types go in once per process, then the view controllers' own registration is called.
 */
#include "platform/ui/UIRegistration.h"

#include <mutex>

#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIControllerRegistration.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UITableView.h"

namespace orv {

void orv_ui_registerAll() {
    // Threads that arrive during the first call wait in call_once until the list is complete, so
    // none goes on with half the classes registered. Should the block throw, the flag stays unset
    // and the next call runs it again.
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<orv::UIResponder>();
        orv::registerClass<orv::UIView>();
        orv::registerClass<orv::UILabel>();
        orv::registerClass<orv::UIImageView>();
        orv::registerClass<orv::UIControl>();
        orv::registerClass<orv::UIButton>();
        orv::registerClass<orv::UIAlertButton>();
        orv::registerClass<orv::UIScrollView>();
        orv::registerClass<orv::UIActivityIndicatorView>();
        orv::registerClass<orv::UITableView>();
        orv::registerClass<orv::UICollectionView>();
        orv::registerClass<orv::UICollectionViewCell>();
        orv::registerClass<orv::UICollectionViewFlowLayout>();
        orv::registerClass<orv::UITableViewCell>();
        orv::registerClass<orv::UITableViewHeaderFooterView>();
        orv::registerClass<orv::UIImage>();
        orv::registerClass<orv::CALayer>();
        orv::registerClass<orv::CAAnimation>();
        orv::registerClass<orv::CABasicAnimation>();
        orv::registerClass<orv::CAKeyframeAnimation>();
    });
    // Stands outside the once block, so it runs on each call, not just the first.
    orv_ui_registerControllers();
}

}  // namespace orv
