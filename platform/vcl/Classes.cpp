/*
 * Keeps a name-to-factory registry for layout classes, ties each component to its owner, and runs
 * event handlers so their errors reach a replaceable report. A component adds itself to its
 * owner's list when built; when destroyed it frees its own components, newest first, then leaves
 * the owner's list. CallEvent sends escaped errors to errorReport, which falls back to standard
 * error.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, TComponentFactory, std::less<>>& Classes() {
    // A function-local static is built on first use, so RegisterClass called from another file's
    // static initialisation still finds the map.
    static std::map<std::string, TComponentFactory, std::less<>> classes;
    return classes;
}

void ReportToStandardError(const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
}

// Set at compile time, so an error reported before any SetErrorReport call goes to standard error.
constinit TErrorReport errorReport = ReportToStandardError;

}  // namespace

void ListIndexError(int index) {
    throw EListError(AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    // After ForgetComponents owner_ is null, so a forgotten child leaves no dangling owner list
    // behind.
    if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
    // Each child takes itself out of the list as it goes, so take the last one every time.
    while (!components_.empty()) delete components_.back();
}

void TComponent::ForgetComponents() {
    for (TComponent* child : components_) child->owner_ = nullptr;
    components_.clear();
}

void TComponent::Remove(TComponent* child) {
    const auto it = std::find(components_.rbegin(), components_.rend(), child);
    // Searches from the back, where DestroyComponents takes children; std::next(it).base() is the
    // forward iterator to the same element.
    if (it != components_.rend()) components_.erase(std::next(it).base());
}

void RegisterClass(std::string_view className, TComponentFactory factory) {
    // Registering a name again replaces its factory.
    Classes()[std::string(className)] = std::move(factory);
}

TComponent* CreateComponent(std::string_view className, TComponent* owner) {
    const auto& classes = Classes();
    const auto it = classes.find(className);
    if (it == classes.end())
        throw EReadError(AnsiString("Class " + std::string(className) + " not found"));
    return it->second(owner);
}

void SetErrorReport(TErrorReport report) {
    // A null report puts back standard error.
    errorReport = report ? report : ReportToStandardError;
}

void CallEvent(const std::function<void()>& handler) {
    // Nothing may leave a handler into the Qt event loop: what escapes is reported and the
    // program goes on.
    try {
        // The outer try catches what errorReport itself raises, so nothing reaches the event loop.
        try {
            handler();
        } catch (const std::exception& error) {
            errorReport(error);
        } catch (...) {
            errorReport(Exception(AnsiString::FromBytes("Unknown error")));
        }
    } catch (const std::exception& error) {
        ReportToStandardError(error);
    } catch (...) {
        std::fprintf(stderr, "An error could not be reported\n");
    }
}
