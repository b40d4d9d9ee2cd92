// Binds a layout to a form: the form class publishes the fields and methods its layout may
// name; reading creates the components, owned by the form and placed on their enclosing
// control, binds each to the published field of its name, and each event property to the
// published method it names.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Controls.h"

class TFormReader final : public TReader {
  public:
    template <typename T>
    void PublishField(const char* name, T*& field) {
        fields_[name] = [&field, name](TComponent* component) {
            field = dynamic_cast<T*>(component);
            if (!field)
                throw EReadError(AnsiString::FromBytes(std::string("Invalid type for ") + name));
        };
    }
    template <typename F>
    void PublishMethod(const char* name, F* self, void (F::*method)(TObject*)) {
        notifyMethods_[name] = [self, method](TObject* sender) { (self->*method)(sender); };
    }
    template <typename F>
    void PublishMethod(const char* name, F* self, void (F::*method)(TObject*, TCloseAction&)) {
        closeMethods_[name] = [self, method](TObject* sender, TCloseAction& action) {
            (self->*method)(sender, action);
        };
    }

    // Reads the form's own properties from `root`, then its components in order. Every
    // component is appended to `created` as soon as it exists, marked as loading, so the
    // caller can end the loading whatever happens; Loaded is left to the caller.
    // `propertiesRead` runs between the form's properties and its first component.
    void Read(const TDfmObject& root, TWinControl& form,
              std::vector<TPersistentComponent*>& created,
              const std::function<void()>& propertiesRead = {});

    TNotifyEvent NotifyMethod(const TDfmValue& value) const override;
    TCloseEvent CloseMethod(const TDfmValue& value) const override;

  private:
    struct Reading {
        TWinControl& form;
        std::vector<TPersistentComponent*>& created;
        std::set<std::string> names;
    };
    void ReadProperties(TPersistentComponent& component, const TDfmObject& object);
    void ReadChild(const TDfmObject& object, TPersistentComponent& enclosing, Reading& reading);

    std::map<std::string, std::function<void(TComponent*)>> fields_;
    std::map<std::string, TNotifyEvent> notifyMethods_;
    std::map<std::string, TCloseEvent> closeMethods_;
};
