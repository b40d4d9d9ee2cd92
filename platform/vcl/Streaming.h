// The window layout as data: a text form description in the class library's format,
//
//   object Form1: TForm1
//     Caption = 'Seri port arabirimi'
//     OnCreate = FormCreate
//     object Button1: TButton
//       Left = 336
//       Anchors = [akTop, akRight]
//       Items.Strings = (
//         '1'
//         '2')
//       ControlData = {
//         3C000100...}
//     end
//   end
//
// Strings are quoted with '' for a quote and hold UTF-8 (re-encoded to 8-bit text); #nnn
// outside quotes adds the character with code nnn. Integers may be negative; identifiers
// name constants (clRed, csDropDownList, True) or, for an On... property, a method the form
// publishes. Every component is created by its class name from the class registry and
// bound to the form field of its name.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Classes.h"

struct TDfmValue {
    enum class Kind { Integer, String, Identifier, Set, List, Binary };
    Kind kind = Kind::Integer;
    long long integer = 0;
    AnsiString text;                  // String; the name for Identifier
    std::vector<AnsiString> items;    // Set members or List strings
    std::vector<std::uint8_t> bytes;  // Binary
};

class TReader;

// Classes that a layout may name. The reader raises EReadError "Class <name> not found"
// for any other.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterClass(std::string_view className, TComponentFactory factory);

// A component that a layout can describe reads its properties one by one; each class
// handles its own and hands the rest to its base. The base of all raises EReadError
// "Error reading <component>.<property>: Property <property> does not exist".
class TPersistentComponent : public TComponent {
  public:
    using TComponent::TComponent;
    virtual void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader);
    // Called once every property of the component has been read.
    virtual void Loaded() {}
};

class TReader {
  public:
    // Resolves an event property's value (an identifier) to the published method of the
    // form being read; raises EReadError when the form has no such method or it does not
    // fit the event.
    virtual TNotifyEvent NotifyMethod(const TDfmValue& value) const = 0;
    virtual TCloseEvent CloseMethod(const TDfmValue& value) const = 0;

  protected:
    ~TReader() = default;
};
