#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/VXRMethodReplacement.h"
#include "platform/foundation/Log.h"

using namespace orv::app;

namespace {

class RepView : public orv::Object {
    ORV_CLASS(RepView, orv::Object)
};
class RepLabel : public RepView {
    ORV_CLASS(RepLabel, RepView)
};
class RepButton : public RepView {
    ORV_CLASS(RepButton, RepView)
};
class RepFancyLabel : public RepLabel {
    ORV_CLASS(RepFancyLabel, RepLabel)
};
// Changed by one test only, so that the tests hold in one process, in any order.
class RepSwitch : public RepView {
    ORV_CLASS(RepSwitch, RepView)
};

using Describe = std::string();

orv::Implementation describingAs(std::string text) {
    return orv::Implementation::forInstance<Describe>([text](orv::Object&) { return text; });
}

void registerViews() {
    orv::registerClass<RepFancyLabel>();
    orv::registerClass<RepButton>();
    orv::registerClass<RepSwitch>();
    orv::defineInstanceOperation<RepView, Describe>("describe",
                                                    [](RepView&) { return std::string("view"); });
}

std::string describe(const orv::Object& o) { return orv::callOperation<Describe>(o, "describe"); }

}  // namespace

TEST(VXRReplaceInstanceMethod, OnASubclassThatOnlyInheritsLeavesTheSuperclassAndSiblings) {
    registerViews();
    orv::Implementation previous = VXRReplaceInstanceMethod("RepLabel", "describe", describingAs("label"));
    ASSERT_TRUE(previous);
    RepView view;
    RepLabel label;
    RepButton button;
    RepFancyLabel fancy;
    EXPECT_EQ(describe(view), "view");
    EXPECT_EQ(describe(button), "view");
    EXPECT_EQ(describe(label), "label");
    EXPECT_EQ(describe(fancy), "label");  // inherits from the class that was changed
    // The answer is the previous behaviour and can be called as such.
    EXPECT_EQ(previous.callInstance<Describe>(label), "view");

    // Now the class has its own entry: a second replacement changes that entry and answers it.
    orv::Implementation second = VXRReplaceInstanceMethod("RepLabel", "describe", describingAs("label 2"));
    EXPECT_EQ(second.callInstance<Describe>(label), "label");
    EXPECT_EQ(describe(label), "label 2");
    EXPECT_EQ(describe(view), "view");
}

TEST(VXRReplaceInstanceMethod, ANameNobodyAnsweredIsAddedAndAnswersNull) {
    registerViews();
    orv::Implementation previous = VXRReplaceInstanceMethod("RepLabel", "tintColor", describingAs("red"));
    EXPECT_FALSE(previous);
    RepLabel label;
    RepView view;
    EXPECT_EQ(orv::callOperation<Describe>(label, "tintColor"), "red");
    EXPECT_FALSE(orv::respondsToOperation(view, "tintColor"));
    // Calling the null answer gives the zero value, like a message to nothing.
    EXPECT_EQ(previous.callInstance<Describe>(label), "");
}

TEST(VXRReplaceInstanceMethod, ReplacementCallsThroughToThePreviousOneKeptUnderANewName) {
    // The pattern of a hook: replace, keep the previous one under a new name, call it from the
    // hook, and add to its result.
    registerViews();
    const std::string hooked = "ControllerManagerHooked_describe";
    std::vector<std::string> calls;
    orv::Implementation previous = VXRReplaceInstanceMethod(
        "RepSwitch", "describe",
        orv::Implementation::forInstance<Describe>([&](orv::Object& self) {
            calls.push_back(self.className());
            return orv::callOperation<Describe>(self, hooked) + " (hooked)";
        }));
    EXPECT_FALSE(VXRReplaceInstanceMethod("RepSwitch", hooked, previous));
    RepSwitch toggle;
    EXPECT_EQ(describe(toggle), "view (hooked)");
    EXPECT_EQ(calls, std::vector<std::string>{"RepSwitch"});
    EXPECT_EQ(describe(RepView()), "view");
}

TEST(VXRReplaceClassMethod, ChangesOnlyTheClassLevelTableOfThatClass) {
    registerViews();
    using Font = std::string(int);
    orv::defineClassOperation<RepView, Font>("systemFontOfSize", [](const std::string& cls, int size) {
        return cls + " font " + std::to_string(size);
    });
    orv::Implementation previous = VXRReplaceClassMethod(
        "RepLabel", "systemFontOfSize",
        orv::Implementation::forClass<Font>([](const std::string&, int size) {
            return "wqy " + std::to_string(size);
        }));
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous.callClass<Font>("RepLabel", 12), "RepLabel font 12");
    EXPECT_EQ(orv::callClassOperation<Font>("RepLabel", "systemFontOfSize", 12), "wqy 12");
    EXPECT_EQ(orv::callClassOperation<Font>("RepFancyLabel", "systemFontOfSize", 9), "wqy 9");
    EXPECT_EQ(orv::callClassOperation<Font>("RepButton", "systemFontOfSize", 9), "RepButton font 9");
    // The instance table was not touched.
    EXPECT_FALSE(orv::respondsToOperation(RepLabel(), "systemFontOfSize"));
    EXPECT_FALSE(VXRReplaceClassMethod("RepLabel", "appearance", describingAs("x")));
}

TEST(VXRReplaceInstanceMethod, MisuseIsRefused) {
    registerViews();
    std::vector<std::string> warnings;
    orv::setLogSink([&](orv::LogLevel level, const std::string&, const std::string& line) {
        if (level == orv::LogLevel::Warning) warnings.push_back(line);
    });
    // An unknown class changes nothing and answers null.
    EXPECT_FALSE(VXRReplaceInstanceMethod("RepMissing", "describe", describingAs("x")));
    EXPECT_FALSE(orv::ClassRegistry::classExists("RepMissing"));
    EXPECT_EQ(warnings.size(), 1u);
    orv::setLogSink({});
    // A replacement that could not be called as the previous behaviour.
    const std::string before = describe(RepLabel());
    EXPECT_THROW(VXRReplaceInstanceMethod("RepLabel", "describe",
                                          orv::Implementation::forInstance<int()>([](orv::Object&) { return 1; })),
                 std::logic_error);
    EXPECT_THROW(VXRReplaceInstanceMethod("RepLabel", "describe", nullptr), std::logic_error);
    EXPECT_EQ(describe(RepLabel()), before);
}
