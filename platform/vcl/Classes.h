// Objects, components and their ownership, events, and string lists.
//
// A component is owned by the component that created it and is freed with it, last created
// first. Events are plain callables; the class library calls each of them through
// CallEvent, so an error raised in a handler reaches the default error report and never
// the Qt event loop. The classes a layout may name are registered here by name.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/system/AnsiString.h"
#include "platform/system/Exception.h"

class TObject {
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class EListError : public Exception {
  public:
    using Exception::Exception;
};

// A list control that cannot take another line: "Unable to insert a line".
class EOutOfResources : public Exception {
  public:
    using Exception::Exception;
};

class EReadError : public Exception {
  public:
    using Exception::Exception;
};

// Raises EListError "List index out of bounds (<index>)".
[[noreturn]] void ListIndexError(int index);

class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const AnsiString& Name() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }

  protected:
    // Frees the owned components now, newest first; a form calls this before its own window
    // goes, so no control outlives the widget it lives in.
    void DestroyComponents();
    // Lets go of the owned components without freeing them: for the very end of the
    // program, when freeing them would need parts of the toolkit that are gone already.
    void ForgetComponents();

  private:
    void Remove(TComponent* child);

    AnsiString name_;
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// An indexed list of 8-bit lines, as list boxes and selection lists hold their items.
class TStrings {
  public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual AnsiString Strings(int index) const = 0;
    // Appends a line; returns its index. Taken by value: a flood's lines are large, and the
    // caller's temporary moves in.
    virtual int Add(AnsiString line) = 0;
    // Raises EListError "List index out of bounds (<index>)" for a bad index.
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    AnsiString operator[](int index) const { return Strings(index); }
};

// Classes that a layout may name. Creating any other raises EReadError
// "Class <name> not found". A program registers what its layouts use before reading them.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterClass(std::string_view className, TComponentFactory factory);
// Creates a component of a registered class, owned by `owner`.
TComponent* CreateComponent(std::string_view className, TComponent* owner);

// Runs an event handler: any error it raises goes to the error report, the rest of the
// handler is skipped, and the program goes on.
void CallEvent(const std::function<void()>& handler);
inline void CallEvent(const TNotifyEvent& event, TObject* sender) {
    if (event) CallEvent([&] { event(sender); });
}
// Who reports an error that escaped a handler: the application object installs its default
// error report (Forms.h). Until then, and for an error the report itself raises, the
// message goes to standard error.
using TErrorReport = void (*)(const std::exception& error);
void SetErrorReport(TErrorReport report);
