/*
 * Builds placeholder screens that remember the texts they were initialised with and show them in a
 * label. A typed initWith method packs its texts by position and passes them on with a selector;
 * the register functions bind the same selectors to initialisers that store the arguments in the
 * screen. When the view loads, viewDidLoad reads the stored arguments back for the title and the
 * label. Registration therefore has to come before the typed initialisers are used, and
 * initialisation before the view loads.
 */
#include "support/screens/ScreenStandIns.h"

#include <mutex>

#include "platform/foundation/JsonValue.h"
#include "platform/ui/UILabel.h"

namespace orv::app {

namespace {
constexpr uint32_t kStubTextRGB = 0x8A8A8A;
constexpr double kStubMargin = 20;
}  // namespace

// An index past the end answers a shared empty text, so a screen that was never initialised simply
// reads as having no arguments. The static keeps that reference valid after the call; a reference
// into arguments_ lasts only until the next setArguments.
const VXRStubScreenArguments::Text& VXRStubScreenArguments::argument(size_t index) const {
    static const Text none;
    return index < arguments_.size() ? arguments_[index] : none;
}

// Replaces the earlier arguments instead of adding to them. One entry is stored for each argument,
// so positions match those of the initialiser.
void VXRStubScreenArguments::setArguments(const VXRInitArguments& arguments) {
    arguments_.clear();
    for (size_t i = 0; i < arguments.size(); ++i) arguments_.push_back(VXRInitArgumentText(arguments, i));
}

// A missing text becomes a null entry and is not dropped, because arguments are looked up by
// position: nothing followed by "北京" gives [null, "北京"], and the title stays at index 1.
VXRInitArguments VXRStubArguments(std::initializer_list<std::optional<std::string>> texts) {
    VXRInitArguments args;
    for (const auto& text : texts) args.push_back(text ? orv::Json(*text) : orv::Json());
    return args;
}

std::string VXRStubScreenDescription(const std::string& className,
                                     const std::vector<VXRStubScreenArguments::Text>& arguments) {
    std::string shown;
    // Skipped texts leave no double blank: "10065", "" and "北京" give "10065 北京".
    for (const auto& argument : arguments) {
        if (!argument || argument->empty()) continue;
        if (!shown.empty()) shown += ' ';
        shown += *argument;
    }
    return shown.empty() ? className : className + "\n" + shown;
}

void VXRShowStubScreen(VXRBaseViewController& screen,
                       const std::vector<VXRStubScreenArguments::Text>& arguments,
                       std::optional<size_t> titleArgument) {
    // An index past the arguments, a missing text and an empty text all leave the screen's title
    // as it was.
    if (titleArgument && *titleArgument < arguments.size()) {
        const auto& title = arguments[*titleArgument];
        if (title && !title->empty()) screen.setTitle(*title);
    }
    // The title is already set here, so a screen without a view still gets it and lacks just the
    // label.
    const auto& view = screen.view();
    if (!view) return;
    auto label = std::make_shared<orv::UILabel>(
        orv::rectInset(view->bounds(), kStubMargin, kStubMargin));
    label->setAutoresizingMask(orv::UIViewAutoresizingFlexibleWidth | orv::UIViewAutoresizingFlexibleHeight);
    // Zero lifts the line limit; the description needs at least two lines once it has arguments.
    label->setNumberOfLines(0);
    label->setTextAlignment(orv::NSTextAlignment::Center);
    label->setFont(orv::UIFont::systemFontOfSize(14));
    label->setTextColor(orv::UIColor::colorWithRGB(kStubTextRGB));
    label->setText(VXRStubScreenDescription(screen.className(), arguments));
    view->addSubview(label);
}

// The argument each stub takes its title from, where its initialiser has one.
#define VXR_STUB_VIEW_DID_LOAD(Class, ...)                                  \
    void Class::viewDidLoad() {                                            \
        VXRBaseViewController::viewDidLoad();                              \
        VXRShowStubScreen(*this, arguments() __VA_OPT__(, ) __VA_ARGS__);  \
    }
// The number is the index of the title argument. Where it is left out, __VA_OPT__ drops the comma
// as well and titleArgument stays nullopt, so the base browser sets no title. The travel note and
// sale screens have no line here because they inherit the base browser's viewDidLoad.
VXR_STUB_VIEW_DID_LOAD(VXRCityChapterViewController, 1)
VXR_STUB_VIEW_DID_LOAD(VXRBookListForMDDViewController, 1)
VXR_STUB_VIEW_DID_LOAD(VXRDestinationViewController, 1)
VXR_STUB_VIEW_DID_LOAD(VXRDestinationNotesViewController, 1)
VXR_STUB_VIEW_DID_LOAD(VXRBaseBrowserController)
VXR_STUB_VIEW_DID_LOAD(VXRTopicDetailViewController, 1)
#undef VXR_STUB_VIEW_DID_LOAD

std::shared_ptr<VXRCityChapterViewController> VXRCityChapterViewController::initWithBookID(
    const Text& bookID, const Text& title) {
    // The selector must equal the string registered in registerGuideScreenStandIns; the compiler
    // does not check that the two agree.
    return VXRCallInitialiser(*this, "initWithBookID:title:", VXRStubArguments({bookID, title}));
}

std::shared_ptr<VXRBookListForMDDViewController> VXRBookListForMDDViewController::initWithMddId(
    const Text& mddId, const Text& title) {
    return VXRCallInitialiser(*this, "initWithMddId:title:", VXRStubArguments({mddId, title}));
}

std::shared_ptr<VXRDestinationViewController> VXRDestinationViewController::initWithId(
    const Text& mddId, const Text& title) {
    return VXRCallInitialiser(*this, "initWithId:title:", VXRStubArguments({mddId, title}));
}

std::shared_ptr<VXRDestinationNotesViewController> VXRDestinationNotesViewController::initWithMddID(
    const Text& mddID, const Text& mddName) {
    // The capital M of "MddName:" is part of the selector, and the registration spells it the same
    // way.
    return VXRCallInitialiser(*this, "initWithMddID:MddName:", VXRStubArguments({mddID, mddName}));
}

std::shared_ptr<VXRBaseBrowserController> VXRBaseBrowserController::initWithUrl(const Text& url) {
    return VXRCallInitialiser(*this, "initWithUrl:", VXRStubArguments({url}));
}

std::shared_ptr<VXRTopicDetailViewController> VXRTopicDetailViewController::initWithTopicId(
    const Text& topicId, const Text& title, const Text& topicImg) {
    return VXRCallInitialiser(*this, "initWithTopicId:title:topicImg:",
                              VXRStubArguments({topicId, title, topicImg}));
}

std::shared_ptr<VXRTravelNoteBrowserController> VXRTravelNoteBrowserController::initWithId(
    const Text& noteId) {
    return VXRCallInitialiser(*this, "initWithId:", VXRStubArguments({noteId}));
}

std::shared_ptr<VXRSaleBrowserController> VXRSaleBrowserController::initWithId(const Text& saleId) {
    // The travel note screen uses this selector too; each class has its own definition of it.
    return VXRCallInitialiser(*this, "initWithId:", VXRStubArguments({saleId}));
}

namespace {

// The web page screens describe themselves by their identifier (their first argument).
template <class T>
void defineSelfDescribingDataItem() {
    // The data item carries the class name and argument 0 alone, so a topic's title and image are
    // not in it. Without an identifier there is no item: a travel note made through
    // "initWithItem:" stores no arguments and answers null here.
    orv::defineInstanceOperation<T, VXRControllerDataItemOperation>(
        "controllerDataItem", [](T& self) -> std::shared_ptr<VXRControllerDataItem> {
            const auto& id = self.argument(0);
            if (!id || id->empty()) return nullptr;
            return VXRControllerManager::shareManager()->dataItemWithName(
                self.className(), std::vector<orv::Json>{orv::Json(*id)});
        });
}

}  // namespace

void registerGuideScreenStandIns() {
    static std::once_flag once;
    // The class registry refuses a second class under one name, so repeated calls must not reach
    // registerClass again.
    std::call_once(once, [] {
        orv::registerClass<VXRCityChapterViewController>();
        orv::registerClass<VXRBookListForMDDViewController>();
        VXRDefineStubInitialiser<VXRCityChapterViewController>("initWithBookID:title:");
        VXRDefineStubInitialiser<VXRBookListForMDDViewController>("initWithMddId:title:");
    });
}

void registerDestinationScreenStandIns() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<VXRDestinationViewController>();
        orv::registerClass<VXRDestinationNotesViewController>();
        VXRDefineStubInitialiser<VXRDestinationViewController>("initWithId:title:");
        VXRDefineStubInitialiser<VXRDestinationNotesViewController>("initWithMddID:MddName:");
    });
}

void registerDiscoveryScreenStandIns() {
    static std::once_flag once;
    std::call_once(once, [] {
        orv::registerClass<VXRDiscoveryViewController>();
        orv::registerClass<VXRBrowserController>();
        orv::registerClass<VXRTopicDetailViewController>();
        orv::registerClass<VXRTravelNoteBrowserController>();
        orv::registerClass<VXRSaleBrowserController>();
        VXRDefineStubInitialiser<VXRBaseBrowserController>("initWithUrl:");
        VXRDefineStubInitialiser<VXRTopicDetailViewController>("initWithTopicId:title:topicImg:");
        VXRDefineStubInitialiser<VXRTravelNoteBrowserController>("initWithId:");
        // Unlike the stub initialisers, this one keeps an object and leaves the text arguments
        // empty, so the screen's label shows the class name alone.
        orv::defineInstanceOperation<VXRTravelNoteBrowserController, VXRItemInitOperation>(
            "initWithItem:",
            [](VXRTravelNoteBrowserController& self, std::shared_ptr<orv::Object> item) -> std::shared_ptr<orv::Object> {
                self.setItem(std::move(item));
                return self.shared_from_this();
            });
        VXRDefineStubInitialiser<VXRSaleBrowserController>("initWithId:");
        defineSelfDescribingDataItem<VXRTopicDetailViewController>();
        defineSelfDescribingDataItem<VXRTravelNoteBrowserController>();
    });
}

void registerMissingScreenStandIns() {
    if (!orv::ClassRegistry::classExists(VXRCityChapterViewController::staticClassName()))
        registerGuideScreenStandIns();
    if (!orv::ClassRegistry::classExists(VXRDestinationViewController::staticClassName()))
        registerDestinationScreenStandIns();
    if (!orv::ClassRegistry::classExists(VXRBaseBrowserController::staticClassName()))
        registerDiscoveryScreenStandIns();
}

}  // namespace orv::app
