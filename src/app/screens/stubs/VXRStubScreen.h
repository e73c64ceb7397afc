#pragma once
// Minimal screens of the subsystems above the app frame (guides, destinations, places,
// discovery, account): each has its registered class name and its documented initialiser, and
// keeps the initialiser's arguments. The frame creates and registers them by name only, so
// each subsystem replaces its stubs with its real screens (same names, same initialisers) and
// deletes them from here.
//
// Thread-safety: main thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/VXRBaseViewController.h"
#include "app/VXRControllerManager.h"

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
