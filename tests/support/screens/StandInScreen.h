#pragma once
// What the stand-in screens of the test programs share (ScreenStandIns.h holds them): the
// arguments they were made with, and a view that names the class and those arguments, so that
// a test (or a person reading a dump) sees where a link led. The screen takes its title
// argument (where its initialiser has one) as its navigation title.
//
// Thread-safety: main thread only.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"
#include "app/VXRTabRootViewController.h"
#include "support/screens/ScreenStandInRegistration.h"

namespace orv::app {

// The arguments a stand-in screen was made with (texts; nothing for nil).
class VXRStubScreenArguments {
public:
    using Text = std::optional<std::string>;
    const Text& argument(size_t index) const;
    const std::vector<Text>& arguments() const { return arguments_; }
    void setArguments(const VXRInitArguments& arguments);

private:
    std::vector<Text> arguments_;
};

// What a stand-in shows in its view: the class name, then on a second line the arguments that
// are present, separated by blanks ("VXRDestinationViewController\n10065 北京").
std::string VXRStubScreenDescription(const std::string& className,
                                     const std::vector<VXRStubScreenArguments::Text>& arguments);

// Called from a stand-in's viewDidLoad: sets the screen's title from argument `titleArgument`
// when that argument is present and not empty, and adds the centred description label.
void VXRShowStubScreen(VXRBaseViewController& screen,
                       const std::vector<VXRStubScreenArguments::Text>& arguments,
                       std::optional<size_t> titleArgument = std::nullopt);

// Turns texts into initialiser arguments (nothing -> null).
VXRInitArguments VXRStubArguments(std::initializer_list<std::optional<std::string>> texts);

// Gives stand-in class T the registered initialiser `selector`, which keeps its arguments.
template <class T>
void VXRDefineStubInitialiser(const std::string& selector) {
    orv::defineInstanceOperation<T, VXRInitOperation>(
        selector, [](T& self, VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            self.setArguments(args);
            return self.shared_from_this();
        });
}

// The discovery tab's root lives in the discovery layer above the frame: the frame's tests, and
// the screen tests of other layers that need a first screen, take this plain tab root of the
// same name (registered with the discovery layer's stand-ins). It shows its name.
class VXRDiscoveryViewController : public VXRTabRootViewController {
    ORV_CLASS(VXRDiscoveryViewController, VXRTabRootViewController)
public:
    void viewDidLoad() override {
        VXRTabRootViewController::viewDidLoad();
        VXRShowStubScreen(*this, {});
    }
};

}  // namespace orv::app
