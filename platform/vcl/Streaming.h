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
// outside quotes adds the character with 8-bit code nnn (a code above 255 is a UTF-16 unit,
// as newer writers emit, and must have a place in the code page); 'a' + 'b' continues a
// string on the next line. Integers may be negative or $hex; identifiers
// name constants (clRed, csDropDownList, True) or, for an On... property, a method the form
// publishes. Every component is created by its class name from the class registry
// (Classes.h) and bound to the form field of its name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes.h"

// Raises EReadError "Invalid property value": the one place that text is raised from. The
// reader adds which component and property it was.
[[noreturn]] void PropertyValueError();

// The names a property's identifiers or set members may take, with what each means.
template <typename T>
using TDfmNames = std::initializer_list<std::pair<std::string_view, T>>;

struct TDfmValue {
    enum class Kind { Integer, String, Identifier, Set, List, Binary };
    Kind kind = Kind::Integer;
    long long integer = 0;
    AnsiString text;                  // String; the name for Identifier
    std::vector<AnsiString> items;    // Set members or List strings
    std::vector<std::uint8_t> bytes;  // Binary

    // For ReadProperty: each raises EReadError "Invalid property value" when the value is of
    // another kind (or, for AsInteger, does not fit an int); the reader adds which component
    // and property it was.
    int AsInteger() const;
    // An integer from `min` to `max`.
    int AsInteger(int min, int max) const;
    // The identifiers True and False, in any letter case.
    bool AsBoolean() const;
    const AnsiString& AsString() const;
    // The identifier's name as plain text ("clRed", "csDropDownList").
    const std::string& AsIdentifier() const;
    const std::vector<AnsiString>& AsSet() const;
    const std::vector<AnsiString>& AsList() const;
    const std::vector<std::uint8_t>& AsBinary() const;
    // Whether the set holds the member (sets name their members by identifier).
    bool Contains(std::string_view member) const;

    // The meaning of the identifier, one of `names`.
    template <typename T>
    T AsIdentifierOf(TDfmNames<T> names) const {
        const std::string& id = AsIdentifier();
        for (const auto& [name, meaning] : names)
            if (id == name) return meaning;
        PropertyValueError();
    }
    // A set of flags, every member one of `flags`.
    template <typename T>
    T AsSetOf(TDfmNames<T> flags) const {
        T all = 0;
        for (const AnsiString& member : AsSet()) {
            const auto* flag = std::find_if(flags.begin(), flags.end(), [&](const auto& named) {
                return member.Bytes() == named.first;
            });
            if (flag == flags.end()) PropertyValueError();
            all |= flag->second;
        }
        return all;
    }
};

// One object of a layout text, as read, before anything is created from it.
struct TDfmProperty {
    std::string name;  // dotted, as written: "Font.Color", "Items.Strings"
    TDfmValue value;
    long long line = 0;
};
struct TDfmObject {
    std::string name;  // empty for an object written without one
    std::string className;
    long long line = 0;
    std::vector<TDfmProperty> properties;
    std::vector<TDfmObject> children;
};

// Reads a layout text into its objects; creates nothing. Raises EReadError
// "Line <n>: <what is wrong>" for text that is not a layout. Objects nest at most
// kMaxDfmDepth deep, so no input can exhaust the stack.
constexpr int kMaxDfmDepth = 32;
TDfmObject ParseDfm(std::string_view text);

class TReader;

// A component that a layout can describe reads its properties one by one; each class
// handles its own and hands the rest to its base. The base of all raises EReadError
// "Error reading <component>.<property>: Property <property> does not exist".
class TPersistentComponent : public TComponent {
  public:
    using TComponent::TComponent;
    virtual void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader);
    // Called once every property of the component has been read.
    virtual void Loaded() {}
    // True while the layout is being read: controls raise no events then, as their
    // handlers may use components that do not exist yet.
    bool Loading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }

  private:
    bool loading_ = false;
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
