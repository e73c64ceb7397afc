#include "guides/GuidesRegistration.h"

#include "platform/foundation/JsonValue.h"

#include <mutex>

#include "app/VXRControllerManager.h"
#include "app/neighbours/AppNeighbours.h"
#include "guides/book/DownloadBookModel.h"
#include "guides/lists/TransferCenter.h"
#include "guides/lists/VXRBookListForMDDViewController.h"
#include "guides/lists/VXRMyDownloadViewController.h"
#include "guides/reader/VXRChapterGroupView.h"
#include "guides/reader/VXRCityChapterViewController.h"
#include "guides/reader/VXRCityLeadBtnView.h"
#include "guides/reader/VXRErrorCorrectViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/web/WebEngine.h"
#include "sdk/service/KSVSdkEnvironment.h"

namespace orv::guides {

namespace {

constexpr const char* kWebViewUserAgentKey = "WebViewUserAgent";

std::string webViewUserAgent() {
    auto& defaults = orv::UserDefaults::standardUserDefaults();
    if (!orv::WebEngine::isStarted()) return defaults.stringForKey(kWebViewUserAgentKey).value_or("");
    std::string agent = orv::WebEngine::defaultUserAgent();
    if (!agent.empty() && defaults.stringForKey(kWebViewUserAgentKey) != agent) {
        defaults.setString(agent, kWebViewUserAgentKey);
        defaults.synchronize();
    }
    return agent;
}

// The migration as the mine tab asks for it. The center is made (and so prepares the old
// tree) at the first question, not at registration.
class GuideTransfer : public app::GuideTransferInterface {
public:
    bool canTransfer() override { return TransferCenter::defaultCenter()->canTransfer(); }
    void transferWithCompletion(Completion completion) override {
        TransferCenter::defaultCenter()->transferWithCompletion(std::move(completion));
    }
};

}  // namespace

void orv_guides_registerAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The SDK's user agent ends with the web views' own agent (the engine's, before the
        // application registers its own). The engine starts with the first page, not for this:
        // until then the agent it gave in the run before stands in, kept in the user defaults.
        sdk::KSVSdkEnvironment::setSystemUserAgentReader(&webViewUserAgent);
        // Looked up by name, the list answers its one shared instance.
        orv::registerClass<DownloadBookModel>([] { return DownloadBookModel::defaultModel(); });
        DownloadBookModelInterface::setDefaultModel(DownloadBookModel::defaultModel());
        app::GuideTransferInterface::setDefaultTransfer(std::make_shared<GuideTransfer>());
        // The reader and the guide lists are screens of the frame's screen registry.
        orv::registerClass<VXRCityChapterViewController>();
        orv::registerClass<VXRErrorCorrectViewController>();
        orv::registerClass<VXRErrorMarkViewController>();
        // A guide's catalog as category buttons or numbered lines.
        orv::registerClass<VXRCityLeadBtnView>();
        orv::registerClass<VXRCityLeadLineBtnView>();
        orv::registerClass<VXRChapterGroupView>();
        VXRBookListForMDDViewController::registerScreen();
        VXRMyDownloadViewController::registerScreen();
        orv::defineInstanceOperation<VXRCityChapterViewController, app::VXRInitOperation>(
            "initWithBookID:title:",
            [](VXRCityChapterViewController& self, app::VXRInitArguments args) -> std::shared_ptr<orv::Object> {
                auto text = [&](size_t i) { return app::VXRInitArgumentText(args, i); };
                return self.setUpWithBookID(text(0), text(1));
            });
    });
}

}  // namespace orv::guides
