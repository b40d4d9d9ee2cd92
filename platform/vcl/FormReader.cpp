/*
 * Builds a form's components from a parsed layout tree. Read names the form, reads its properties,
 * then hands each child to ReadChild, which recurses depth first. ReadChild creates the component,
 * records it, binds its published field, places it on its enclosing control and reads its
 * properties before its own children. Event properties resolve against the published method
 * tables, and property errors are wrapped once with the object and property names.
 */
#include "platform/vcl/FormReader.h"

TNotifyEvent TFormReader::NotifyMethod(const TDfmValue& value) const {
    const std::string& name = value.AsIdentifier();
    const auto it = notifyMethods_.find(name);
    if (it != notifyMethods_.end()) return it->second;
    // A name published only under the other event signature gets its own message, so a layout that
    // names a close handler for a notify event is told it does not fit rather than that it is
    // missing.
    if (closeMethods_.count(name))
        throw EReadError(AnsiString("Method " + name + " does not fit the event"));
    throw EReadError(AnsiString("Method " + name + " not found"));
}

TCloseEvent TFormReader::CloseMethod(const TDfmValue& value) const {
    const std::string& name = value.AsIdentifier();
    const auto it = closeMethods_.find(name);
    if (it != closeMethods_.end()) return it->second;
    if (notifyMethods_.count(name))
        throw EReadError(AnsiString("Method " + name + " does not fit the event"));
    throw EReadError(AnsiString("Method " + name + " not found"));
}

void TFormReader::ReadProperties(TPersistentComponent& component, const TDfmObject& object) {
    for (const TDfmProperty& property : object.properties) {
        const AnsiString name(property.name);
        try {
            component.ReadProperty(name, property.value, *this);
        } catch (const EReadError& error) {
            const std::string& message = error.Message().Bytes();
            // A message that already carries the prefix is rethrown unchanged, so it is never
            // prefixed twice.
            if (message.rfind("Error reading ", 0) == 0) throw;
            // An unnamed object is named by its class, giving for example "Error reading
            // TButton.Caption: ...".
            const std::string who = object.name.empty() ? object.className : object.name;
            throw EReadError(AnsiString("Error reading " + who + "." + property.name + ": ") +
                             error.Message());
        }
    }
}

void TFormReader::ReadChild(const TDfmObject& object, TPersistentComponent& enclosing,
                            Reading& reading) {
    // A control is made on the control that encloses it in the layout, where it stays.
    struct NewWidgetParentScope {
        // The outer value is captured before the constructor sets the new one and restored on
        // destruction, so nesting and exceptions leave it as it was.
        QWidget* const previous = TControl::NewWidgetParent();
        explicit NewWidgetParentScope(QWidget* parent) { TControl::SetNewWidgetParent(parent); }
        ~NewWidgetParentScope() { TControl::SetNewWidgetParent(previous); }
    };
    const auto* enclosingWindow = dynamic_cast<const TWinControl*>(&enclosing);
    TComponent* component;
    {
        // The scope closes right after creation, so only widgets made by the constructor go onto
        // the enclosing widget; an encloser that is not a window gives null.
        const NewWidgetParentScope scope(enclosingWindow ? enclosingWindow->Widget() : nullptr);
        component = CreateComponent(object.className, &reading.form);
    }
    auto* persistent = dynamic_cast<TPersistentComponent*>(component);
    if (!persistent) {
        // The component is freed here because it was never appended to the created list.
        delete component;
        throw EReadError(AnsiString("Class " + object.className + " cannot be read"));
    }
    // It is marked loading and recorded before anything else can throw, so the caller can end
    // loading for every component made.
    persistent->SetLoading(true);
    reading.created.push_back(persistent);
    if (!object.name.empty()) {
        // The set is seeded with the form's existing component names, so a duplicate is rejected
        // against both those and earlier children.
        if (!reading.names.insert(object.name).second)
            throw EReadError(AnsiString("A component named " + object.name + " already exists"));
        persistent->SetName(AnsiString(object.name));
        if (const auto field = fields_.find(object.name); field != fields_.end())
            field->second(persistent);
    }
    if (auto* control = dynamic_cast<TControl*>(persistent)) {
        auto* parent = dynamic_cast<TWinControl*>(&enclosing);
        if (!parent)
            throw EReadError(AnsiString("Control " + object.name + " has no parent window"));
        control->SetParent(parent);
    }
    ReadProperties(*persistent, object);
    for (const TDfmObject& child : object.children) ReadChild(child, *persistent, reading);
}

void TFormReader::Read(const TDfmObject& root, TWinControl& form,
                       std::vector<TPersistentComponent*>& created,
                       const std::function<void()>& propertiesRead) {
    Reading reading{form, created, {}};
    for (int i = 0; i < form.ComponentCount(); ++i)
        reading.names.insert(form.Components(i)->Name().Bytes());
    if (!root.name.empty()) form.SetName(AnsiString(root.name));
    ReadProperties(form, root);
    // Runs after the form's own properties and before any child component exists.
    if (propertiesRead) propertiesRead();
    for (const TDfmObject& child : root.children) ReadChild(child, form, reading);
}
