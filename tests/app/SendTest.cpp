// "Data Gönder" puts the send field on the line byte for byte, or says the port is closed.
#include "FormFixture.h"

namespace {

using SendTest = FormTest;

// Without Start, the send button must raise one plain box titled Hata and touch neither the pty
// nor the field.
TEST_F(SendTest, ClosedPortSaysSoAndSendsNothing) {
    form->Edit1->SetText("abc"_ansi);
    Click(form->Button1);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].title, QString::fromUtf8("Hata"));
    EXPECT_EQ(boxes->Boxes()[0].text, QString::fromUtf8("Seri port kapalı"));
    EXPECT_EQ(boxes->Boxes()[0].icon, QMessageBox::NoIcon);
    EXPECT_FALSE(port1->SlaveOpen());
    EXPECT_EQ(form->Edit1->Text(), "abc"_ansi);
}

class OpenSendTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        Click(form->Button3);
        ASSERT_TRUE(port1->SlaveOpen());
    }
    // Drains the master until count bytes have come or WaitFor gives up after 5 seconds, and
    // returns whatever came in either case, which may be more than count.
    std::string Arrived(std::size_t count) {
        std::string got;
        WaitFor([&] {
            got += port1->ReadAvailable();
            return got.size() >= count;
        });
        return got;
    }
};

TEST_F(OpenSendTest, EveryNonNulByteGoesOutAsItself) {
    std::string all;
    // Bytes 1 to 255 go through the field as text; the assertion after SetText makes sure the
    // field kept them all before anything is sent.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    form->Edit1->SetText(AnsiString(all));
    ASSERT_EQ(form->Edit1->Text().Bytes(), all);
    Click(form->Button1);
    EXPECT_EQ(Arrived(all.size()), all);
    EXPECT_EQ(form->Edit1->Text().Bytes(), all);  // sending keeps the text
}

TEST_F(OpenSendTest, TypedTurkishTextGoesOutInTheCodePage) {
    Type(form->Edit1, QString::fromUtf8("Merhaba ığüşöç İĞÜŞÖÇ"));
    Click(form->Button1);
    // Typed Turkish letters leave as one code-page byte each: 21 characters arrive as 21 bytes.
    EXPECT_EQ(Arrived(21), "Merhaba \xFD\xF0\xFC\xFE\xF6\xE7 \xDD\xD0\xDC\xDE\xD6\xC7");
}

TEST_F(OpenSendTest, PressingAgainSendsTheSameTextAgainWithNoLineEnding) {
    form->Edit1->SetText("ping"_ansi);
    Click(form->Button1);
    Click(form->Button1);
    // Two presses with no line ending between them arrive as one run of eight bytes.
    EXPECT_EQ(Arrived(8), "pingping");
}

TEST_F(OpenSendTest, EmptyFieldSendsNothingAndRaisesNothing) {
    // The press with an empty field must neither send nor raise a box; any bytes it sent would
    // show in front of the later x.
    Click(form->Button1);
    form->Edit1->SetText("x"_ansi);
    Click(form->Button1);
    EXPECT_EQ(Arrived(1), "x");
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(OpenSendTest, MoreThanTheKernelBufferArrivesWholeAndInOrderAtASlowReader) {
    std::string big;
    big.reserve(1 << 20);
    // Comma-separated counting numbers cut to exactly 1 MiB, so a lost, doubled or reordered piece
    // changes the text.
    for (std::size_t i = 0; big.size() < (1u << 20); ++i) big += std::to_string(i) + ',';
    big.resize(1 << 20);
    form->Edit1->SetText(AnsiString(big));
    ASSERT_EQ(form->Edit1->Text().Length(), 1 << 20);
    Click(form->Button1);
    std::string got;
    // A slow reader: a small piece per turn of the program's event loop.
    ASSERT_TRUE(WaitFor(
        [&] {
            // At most 512 bytes per turn with a 1 ms wait, so the program must keep the rest
            // queued while the pty's buffer is full; the wait allows two minutes.
            got += port1->Read(512, std::chrono::milliseconds(1));
            return got.size() >= big.size();
        },
        120000));
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);
}

}  // namespace
