/*
 * Adds what controller cases share: the UI registration calls run before the window is made, a log
 * sink catches warnings, and screens report through a journal pointer. Teardown undoes this in an
 * order that matters: windows are hidden while the sink and the journal still work, the sink goes
 * before the fixture it points to, and only then are leftover warnings judged.
 */
#pragma once
// Shared by the controller, navigation, alert, gesture and input tests: the run-loop fixture
// of UiTest plus a shown key window, a log watch that fails a case on an unexpected warning,
// and screens that write their life-cycle calls into a journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIControllerRegistration.h"
#include "platform/ui/UIRegistration.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace orv::testing {

using Journal = std::vector<std::string>;

// Writes one line per life-cycle call, such as "A.didAppear". It does not own the journal, which
// must outlive it, and it does not pass the calls on to the base class.
class JournalScreen : public UIViewController {
public:
    JournalScreen(std::string name, Journal* journal) : name_(std::move(name)), journal_(journal) {}
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    const std::string& name() const { return name_; }

private:
    void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
    std::string name_;
    Journal* journal_;
};

class ControllerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        orv_ui_registerAll();
        orv_ui_registerControllers();
        setLogSink([this](LogLevel level, const std::string&, const std::string& line) {
            if (level >= LogLevel::Warning) warnings.push_back(line);
        });
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        for (const auto& w : UIApplication::sharedApplication()->windows()) w->setHidden(true);
        setLogSink({});
        EXPECT_EQ(UIApplication::sharedApplication()->ignoringInteractionEventsCount(), 0)
            << "the interaction lock is not balanced";
        // A case that expects a warning has to clear the list itself before it ends.
        EXPECT_EQ(warnings, std::vector<std::string>{}) << "unexpected warnings";
        UiTest::TearDown();
    }
    std::shared_ptr<JournalScreen> screen(const std::string& name) {
        return std::make_shared<JournalScreen>(name, &journal);
    }
    std::vector<std::string> takeJournal() {
        auto out = journal;
        journal.clear();
        return out;
    }

    std::shared_ptr<UIWindow> window;
    Journal journal;
    std::vector<std::string> warnings;
};

}  // namespace orv::testing
