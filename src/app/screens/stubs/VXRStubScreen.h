#pragma once
// Minimal screens of the subsystems above the app frame (guides, destinations, places,
// discovery, account): each has its registered class name and its documented initialiser, and
// keeps the initialiser's arguments. The frame creates and registers them by name only, so
// each subsystem replaces its stubs with its real screens (same names, same initialisers) and
// deletes them from here.
//
// So that a person driving the application sees where a link led, each stub shows, once its
// view is loaded, a grey label in its middle naming its class and the arguments it was made
// with, and takes its title argument (where its initialiser has one) as its navigation title.
//
// Thread-safety: main thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/Namespace.h"
#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"

namespace orv::app {

// The arguments a stub screen was made with (texts; nothing for nil).
class VXRStubScreenArguments {
public:
    using Text = std::optional<std::string>;
    const Text& argument(size_t index) const;
    const std::vector<Text>& arguments() const { return arguments_; }
    void setArguments(const VXRInitArguments& arguments);

private:
    std::vector<Text> arguments_;
};

// What a stub screen shows in its view: the class name, then on a second line the arguments
// that are present, separated by blanks ("VXRDestinationViewController\n10065 北京").
std::string VXRStubScreenDescription(const std::string& className,
                                     const std::vector<VXRStubScreenArguments::Text>& arguments);

// Called from a stub's viewDidLoad: sets the screen's title from argument `titleArgument` when
// that argument is present and not empty, and adds the centred description label.
void VXRShowStubScreen(VXRBaseViewController& screen,
                       const std::vector<VXRStubScreenArguments::Text>& arguments,
                       std::optional<size_t> titleArgument = std::nullopt);

// Turns texts into initialiser arguments (nothing -> null).
VXRInitArguments VXRStubArguments(std::initializer_list<std::optional<std::string>> texts);

// Gives stub class T the registered initialiser `selector`, which keeps its arguments.
template <class T>
void VXRDefineStubInitialiser(const std::string& selector) {
    orv::defineInstanceOperation<T, VXRInitOperation>(
        selector, [](T& self, VXRInitArguments args) -> std::shared_ptr<orv::Object> {
            self.setArguments(args);
            return self.shared_from_this();
        });
}

// Registers every stub screen with its initialiser (part of the frame's registration).
void VXRRegisterStubScreens();

}  // namespace orv::app
