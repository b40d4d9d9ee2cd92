/*
 * Tests how TOleControl hosts a control found by class id. A form layout loaded by TTestForm names
 * a TProbeHost, and the factory registered for its class id builds a ProbeControl from the
 * layout's ControlData bytes. ProbeControl records every block it is built with and keeps a
 * pointer to the newest instance, so tests can check creation and raise events from the control's
 * side. Those events reach the host's EventRaised, which logs them and fires OnSignal for event 1.
 * The factories are registered once per suite, and SetUp clears the creation record before each
 * test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "BoxAnswerer.h"
#include "TestForm.h"
#include "platform/vcl/OleCtrls.h"

namespace {

constexpr std::string_view kProbeClsid = "{0BADF00D-0000-4000-8000-0000000000A1}";

// A control of our own behind the host: it keeps its properties in a map, remembers the
// block it was created with, and raises events when the test says so.
class ProbeControl : public IOleControl {
  public:
    // One entry per construction, in order; since SetUp clears it, its size counts the controls a
    // test caused to be built.
    static inline std::vector<std::vector<std::uint8_t>> createdWith;
    static inline ProbeControl* last = nullptr;

    explicit ProbeControl(const std::vector<std::uint8_t>& persisted) {
        createdWith.push_back(persisted);
        last = this;
    }
    // Cleared only if it still points here, so an older control being destroyed never wipes the
    // pointer to a newer one.
    ~ProbeControl() override {
        if (last == this) last = nullptr;
    }
    Variant GetProperty(DispId id) override {
        // Id 99 cannot be read; the tests expect this exception to reach the host's caller.
        if (id == 99) throw EOleException("Property is write-only"_ansi);
        // An id never set reads as a default Variant, which operator[] also stores in the map.
        return values_[id];
    }
    void PutProperty(DispId id, const Variant& value) override { values_[id] = value; }
    void Advise(EventSink sink) override { sink_ = std::move(sink); }
    // Before Advise has given a sink, raising does nothing.
    void Raise(DispId event) {
        if (sink_) sink_(event);
    }

  private:
    std::map<DispId, Variant> values_;
    EventSink sink_;
};

class TProbeHost : public TOleControl {
  public:
    explicit TProbeHost(TComponent* owner) : TOleControl(owner, kProbeClsid) {}
    TNotifyEvent OnSignal;
    std::vector<DispId> events;
    // The base class does not handle this event name, so it is read here; every other property
    // goes to the base.
    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override {
        if (name == "OnSignal"_ansi)
            OnSignal = reader.NotifyMethod(value);
        else
            TOleControl::ReadProperty(name, value, reader);
    }

  protected:
    void EventRaised(DispId event) override {
        events.push_back(event);
        // Only event 1 calls the handler; any other id, such as 7, is just recorded.
        if (event == 1) CallEvent(OnSignal, this);
    }
};

class VclOleControl : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        RegisterControlClass(kProbeClsid, [](const std::vector<std::uint8_t>& persisted) {
            return std::make_unique<ProbeControl>(persisted);
        });
        RegisterClass("TProbeHost", [](TComponent* owner) { return new TProbeHost(owner); });
    }
    void SetUp() override { ProbeControl::createdWith.clear(); }
};

TEST_F(VclOleControl, LayoutHandsOverThePersistedBlockAndRoutesEvents) {
    TTestForm form(R"(object Form1: TTestForm
  object Probe1: TProbeHost
    Left = 336
    Top = 416
    Width = 32
    Height = 32
    OnSignal = Clicked
    ControlData = {
      3C000100
      FF}
  end
end
)");
    ASSERT_EQ(ProbeControl::createdWith.size(), 1u);
    // The ControlData lines are joined: "3C000100" and "FF" give five bytes.
    EXPECT_EQ(ProbeControl::createdWith[0],
              (std::vector<std::uint8_t>{0x3C, 0x00, 0x01, 0x00, 0xFF}));
    auto* host = dynamic_cast<TProbeHost*>(form.Components(0));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Widget(), nullptr);  // nothing drawn at run time
    EXPECT_EQ(host->Left(), 336);

    host->SetProperty(4, Variant(std::int16_t{3}));
    EXPECT_EQ(host->GetProperty(4).AsInt16(), 3);

    ProbeControl::last->Raise(1);
    ProbeControl::last->Raise(7);
    EXPECT_EQ(host->events, (std::vector<DispId>{1, 7}));
    EXPECT_EQ(form.calls, std::vector<std::string>{"Clicked:Probe1"});
}

TEST_F(VclOleControl, ErrorInAnEventHandlerIsReported) {
    TForm form(nullptr);
    auto* host = new TProbeHost(&form);
    host->OnSignal = [](TObject*) { throw EOleException("Port is not open"_ansi); };
    // Reading a property creates the control, so ProbeControl::last is set before Raise.
    host->GetProperty(4);  // creates the control
    BoxAnswerer answerer;
    ProbeControl::last->Raise(1);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    // The box shows the exception's message with a full stop added.
    EXPECT_EQ(answerer.Boxes()[0].text, "Port is not open.");
}

TEST_F(VclOleControl, WithoutALayoutTheControlStartsFromAnEmptyBlock) {
    TForm form(nullptr);
    auto* host = new TProbeHost(&form);
    // Hosting alone creates nothing; the first property call builds the control from an empty
    // block.
    EXPECT_TRUE(ProbeControl::createdWith.empty());
    host->SetProperty(20, Variant(true));
    ASSERT_EQ(ProbeControl::createdWith.size(), 1u);
    EXPECT_TRUE(ProbeControl::createdWith[0].empty());
    EXPECT_TRUE(host->GetProperty(20).AsBool());
    EXPECT_EQ(ProbeControl::createdWith.size(), 1u);  // created once
    EXPECT_THROW(host->GetProperty(99), EOleException);
}

TEST_F(VclOleControl, UnknownClassIdFailsTheLayout) {
    class TUnknownHost : public TOleControl {
      public:
        explicit TUnknownHost(TComponent* owner)
            : TOleControl(owner, "{00000000-0000-0000-0000-000000000000}") {}

      protected:
        void EventRaised(DispId) override {}
    };
    // No factory is registered for this host's class id, so loading a layout that names it must
    // throw.
    RegisterClass("TUnknownHost", [](TComponent* owner) { return new TUnknownHost(owner); });
    try {
        TTestForm form("object Form1: TTestForm\n  object X1: TUnknownHost\n  end\nend\n");
        // Reached only if the form loads without throwing.
        FAIL();
    } catch (const EOleException& error) {
        EXPECT_EQ(error.Message(), "Class not registered"_ansi);
    }
}

}  // namespace
