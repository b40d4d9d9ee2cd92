// The Telnet / RFC 2217 byte parser on its own: data and the escaping of 255, negotiation
// answers, subnegotiations and the server's answers to the line settings, each also fed
// split at every byte boundary, since TCP delivers in whatever pieces it likes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/comm/TelnetCodec.h"

namespace {

using comm::TelnetCodec;
using Agreement = TelnetCodec::Agreement;
using Reply = TelnetCodec::Reply;

// Telnet bytes written readably: IAC WILL 44 is B(255, 251, 44).
template <typename... Bytes>
std::string B(Bytes... bytes) {
    // Each argument is cast to char, so B(255, 251, 44) is the three bytes FF FB 2C.
    return std::string{static_cast<char>(bytes)...};
}
// Telnet command codes, then option numbers: 44 is Com Port Control, 0 BINARY, 3 Suppress Go Ahead
// and 1 ECHO.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int NOP = 241, DM = 242, GA = 249, COM = 44, BINARY = 0, SGA = 3, ECHO = 1;

// The exact bytes Start must queue, in this order, since the test compares them as one string.
const std::string kOffers =
    B(IAC, WILL, COM, IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA, IAC, DO, SGA);

// Every byte value 0..255 once, in ascending order.
std::string AllByteValues() {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    return all;
}

// data is what Decode passed through as payload, and output is what the codec queued to send back.
struct Result {
    std::string data;
    std::string output;
};

// Feeds `pieces` in order to a codec (started first when `start`), after `setup`.
template <typename Setup>
Result Feed(const std::vector<std::string>& pieces, bool start, Setup setup,
            TelnetCodec* keep = nullptr) {
    TelnetCodec local;
    // A codec passed in through keep lets the caller inspect its state after feeding.
    TelnetCodec& codec = keep ? *keep : local;
    if (start) codec.Start();
    // setup runs after Start, and whatever both queued is taken and dropped next, so output holds
    // only answers to the pieces.
    setup(codec);
    (void)codec.TakeOutput();
    Result result;
    // Output is taken after every piece and concatenated; data is passed to every Decode, so the
    // split tests rely on Decode adding to it.
    for (const std::string& piece : pieces) {
        codec.Decode(piece, result.data);
        result.output += codec.TakeOutput();
    }
    return result;
}

Result Feed(const std::vector<std::string>& pieces, bool start, TelnetCodec* keep = nullptr) {
    // The same without setup, for tests that need only Start or nothing.
    return Feed(
        pieces, start, [](TelnetCodec&) {}, keep);
}

// ---- data

TEST(TelnetCodec, EncodeDoublesEvery255AndNothingElse) {
    EXPECT_EQ(TelnetCodec::Encode(""), "");
    EXPECT_EQ(TelnetCodec::Encode("abc"), "abc");
    EXPECT_EQ(TelnetCodec::Encode(B(IAC)), B(IAC, IAC));
    EXPECT_EQ(TelnetCodec::Encode(B('a', IAC, IAC, 'b', IAC)),
              B('a', IAC, IAC, IAC, IAC, 'b', IAC, IAC));
    // Only the last byte, 255, is doubled, so encoding all 256 values gives those values plus one
    // more 255 at the end: 257 bytes.
    std::string expected = AllByteValues();
    expected += static_cast<char>(IAC);
    EXPECT_EQ(TelnetCodec::Encode(AllByteValues()), expected);
}

struct DataRow {
    const char* name;
    std::string wire;
    std::string data;
};

// ctest lists a test by its row's name, not the row's bytes.
void PrintTo(const DataRow& row, std::ostream* os) {
    *os << row.name;
}

class TelnetData : public testing::TestWithParam<DataRow> {};

// Each row is decoded whole, then split at every cut into two pieces, then one byte at a time; a
// cut may fall between the two bytes of an escaped 255 or inside a subnegotiation.
TEST_P(TelnetData, DecodesTheSameInOnePieceAndSplitAnywhere) {
    const DataRow& row = GetParam();
    const Result whole = Feed({row.wire}, true);
    EXPECT_EQ(whole.data, row.data);
    EXPECT_EQ(whole.output, "") << "no command here asks for an answer";
    for (std::size_t cut = 1; cut < row.wire.size(); ++cut) {
        const Result split = Feed({row.wire.substr(0, cut), row.wire.substr(cut)}, true);
        EXPECT_EQ(split.data, row.data) << "split after byte " << cut;
    }
    std::vector<std::string> bytes;
    for (char c : row.wire) bytes.emplace_back(1, c);
    EXPECT_EQ(Feed(bytes, true).data, row.data) << "one byte at a time";
}

// NOP, GA and DM are two-byte commands that carry no data; an overlong subnegotiation is dropped
// as a whole without losing the byte after it; an IAC NOP inside a subnegotiation ends it, so 'e'
// becomes data and the trailing IAC SE is ignored as stray.
INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetData,
    testing::Values(
        DataRow{"PlainBytes", std::string("hello\r\n\0x\0", 10), std::string("hello\r\n\0x\0", 10)},
        DataRow{"Escaped255", B('a', IAC, IAC, 'b'), B('a', IAC, 'b')},
        DataRow{"TwoEscaped255InARow", B(IAC, IAC, IAC, IAC), B(IAC, IAC)},
        DataRow{"EveryByteValue", TelnetCodec::Encode(AllByteValues()), AllByteValues()},
        DataRow{"CommandsWithoutOptionCarryNoData", B('a', IAC, NOP, 'b', IAC, GA, IAC, DM, 'c'),
                "abc"},
        DataRow{"StraySeIsIgnored", B('a', IAC, SE, 'b'), "ab"},
        DataRow{
            "SubnegotiationIsNotData",
            B('a', IAC, SB, COM, 107, 0, IAC, SE, 'b', IAC, SB, 24, 1, IAC, IAC, 2, IAC, SE, 'c'),
            "abc"},
        DataRow{"OverlongSubnegotiationIsDroppedWhole",
                B(IAC, SB, COM, 100) + std::string(5000, 'x') + B(IAC, SE, 'd'), "d"},
        DataRow{"CommandInsideSubnegotiationEndsIt",
                B(IAC, SB, COM, 101, 1, IAC, NOP, 'e', IAC, SE, 'f'), "ef"}),
    [](const testing::TestParamInfo<DataRow>& info) { return info.param.name; });

// ---- negotiation

TEST(TelnetCodec, StartOffersComPortControlBinaryAndSuppressGoAhead) {
    TelnetCodec codec;
    codec.Start();
    EXPECT_EQ(codec.TakeOutput(), kOffers);
    // Start only offers, so Com Port Control stays Pending until the server answers.
    EXPECT_EQ(codec.ComPortControl(), Agreement::Pending);
    EXPECT_EQ(codec.TakeOutput(), "") << "taking empties the queue";
}

// start tells whether the codec offered its options first; received answers to its own offers must
// then draw no reply.
struct NegotiationRow {
    const char* name;
    bool start;
    std::string received;
    std::string answer;
    Agreement comPort;
};

void PrintTo(const NegotiationRow& row, std::ostream* os) {
    *os << row.name;
}

class TelnetNegotiation : public testing::TestWithParam<NegotiationRow> {};

TEST_P(TelnetNegotiation, AnswersOnceAndTheSameWhereverTheReadsSplit) {
    const NegotiationRow& row = GetParam();
    TelnetCodec codec;
    const Result whole = Feed({row.received}, row.start, &codec);
    EXPECT_EQ(whole.output, row.answer);
    EXPECT_EQ(whole.data, "");
    EXPECT_EQ(codec.ComPortControl(), row.comPort);
    for (std::size_t cut = 1; cut < row.received.size(); ++cut) {
        // A fresh codec for each split keeps state from an earlier feed out of the comparison.
        TelnetCodec split;
        const Result result =
            Feed({row.received.substr(0, cut), row.received.substr(cut)}, row.start, &split);
        EXPECT_EQ(result.output, row.answer) << "split after byte " << cut;
        EXPECT_EQ(split.ComPortControl(), row.comPort) << "split after byte " << cut;
    }
}

// The rows require one reply per change of state: repeats draw nothing, each option and direction
// is tracked apart (WILL 24 and DO 24 are refused separately), a refusal of what is already off is
// silent, and withdrawing something agreed is acknowledged once. BinaryWithdrawnAndOfferedAgain:
// WILL BINARY answers Start's DO, WONT draws DONT, and the new WILL draws DO.
INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetNegotiation,
    testing::Values(
        // What ser2net 4 sends first: it offers and asks for SGA and BINARY, offers ECHO
        // (refused: the device's bytes must not come back), and asks for Com Port Control.
        NegotiationRow{"Ser2netOpening", true,
                       B(IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, ECHO, IAC, DONT, ECHO, IAC, DO,
                         BINARY, IAC, WILL, BINARY, IAC, DO, COM),
                       B(IAC, DONT, ECHO), Agreement::Agreed},
        NegotiationRow{
            "AnswersToOurOffersAreNotAnswered", true,
            B(IAC, DO, COM, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, SGA), "",
            Agreement::Agreed},
        NegotiationRow{"RepeatedAgreementIsNotAnswered", true,
                       B(IAC, DO, COM, IAC, DO, COM, IAC, DO, COM), "", Agreement::Agreed},
        NegotiationRow{"ServerOffersAreAcceptedWhenNotAsked", false,
                       B(IAC, DO, COM, IAC, WILL, COM, IAC, WILL, BINARY, IAC, DO, SGA),
                       B(IAC, WILL, COM, IAC, DO, COM, IAC, DO, BINARY, IAC, WILL, SGA),
                       Agreement::Agreed},
        NegotiationRow{"UnknownOfferIsRefusedOnce", true,
                       B(IAC, WILL, 24, IAC, WILL, 24, IAC, WILL, 24), B(IAC, DONT, 24),
                       Agreement::Pending},
        NegotiationRow{"UnknownRequestIsRefusedOnce", true,
                       B(IAC, DO, 31, IAC, DO, 31, IAC, DO, 31), B(IAC, WONT, 31),
                       Agreement::Pending},
        NegotiationRow{"EachUnknownOptionAndDirectionRefusedOnce", true,
                       B(IAC, WILL, 24, IAC, DO, 24, IAC, WILL, 200, IAC, DO, 24, IAC, WILL, 24),
                       B(IAC, DONT, 24, IAC, WONT, 24, IAC, DONT, 200), Agreement::Pending},
        NegotiationRow{"RefusalsOfWhatIsOffNeedNoAnswer", true,
                       B(IAC, WONT, 24, IAC, DONT, 24, IAC, DONT, ECHO), "", Agreement::Pending},
        NegotiationRow{"ComPortControlRefused", true, B(IAC, DONT, COM), "", Agreement::Refused},
        NegotiationRow{"ComPortControlWithdrawnIsAcknowledged", true,
                       B(IAC, DO, COM, IAC, DONT, COM, IAC, DONT, COM), B(IAC, WONT, COM),
                       Agreement::Refused},
        NegotiationRow{"BinaryWithdrawnAndOfferedAgain", true,
                       B(IAC, WILL, BINARY, IAC, WONT, BINARY, IAC, WILL, BINARY),
                       B(IAC, DONT, BINARY, IAC, DO, BINARY), Agreement::Pending},
        NegotiationRow{"NegotiationInsideSubnegotiationCounts", true,
                       B(IAC, SB, COM, 101, IAC, DO, COM, IAC, SE), "", Agreement::Agreed}),
    [](const testing::TestParamInfo<NegotiationRow>& info) { return info.param.name; });

// Us is enabled by the peer's DO (BINARY here) and Him by the peer's WILL (SGA); ECHO stays off on
// his side because the codec refuses it.
TEST(TelnetCodec, EnabledFollowsBothDirections) {
    TelnetCodec codec;
    codec.Start();
    std::string data;
    codec.Decode(B(IAC, DO, BINARY, IAC, WILL, SGA, IAC, WILL, ECHO), data);
    EXPECT_TRUE(codec.Enabled(TelnetCodec::Side::Us, BINARY));
    EXPECT_FALSE(codec.Enabled(TelnetCodec::Side::Him, BINARY));
    EXPECT_TRUE(codec.Enabled(TelnetCodec::Side::Him, SGA));
    EXPECT_FALSE(codec.Enabled(TelnetCodec::Side::Us, SGA));
    EXPECT_FALSE(codec.Enabled(TelnetCodec::Side::Him, ECHO));
}

// ---- line settings

TEST(TelnetCodec, RequestLineSendsTheFourSetCommands) {
    TelnetCodec codec;
    // 115200 is 0x0001C200, sent as 00 01 C2 00; even parity is 3 and two stop bits are 2.
    codec.RequestLine({115200, 'e', 7, comm::StopBits::Two});
    EXPECT_EQ(codec.TakeOutput(),
              B(IAC, SB, COM, 1, 0, 1, 0xc2, 0, IAC, SE) + B(IAC, SB, COM, 2, 7, IAC, SE) +
                  B(IAC, SB, COM, 3, 3, IAC, SE) + B(IAC, SB, COM, 4, 2, IAC, SE));
    // 65535 is 0x0000FFFF, so both FF bytes are doubled inside the rate; odd parity is 2 and 1.5
    // stop bits are 3.
    codec.RequestLine({65535, 'o', 5, comm::StopBits::OnePointFive});
    EXPECT_EQ(codec.TakeOutput(), B(IAC, SB, COM, 1, 0, 0, IAC, IAC, IAC, IAC, IAC, SE) +
                                      B(IAC, SB, COM, 2, 5, IAC, SE) +
                                      B(IAC, SB, COM, 3, 2, IAC, SE) +
                                      B(IAC, SB, COM, 4, 3, IAC, SE));
    codec.RequestLine({9600, 'n', 8, comm::StopBits::One});
    EXPECT_EQ(codec.TakeOutput(),
              B(IAC, SB, COM, 1, 0, 0, 0x25, 0x80, IAC, SE) + B(IAC, SB, COM, 2, 8, IAC, SE) +
                  B(IAC, SB, COM, 3, 1, IAC, SE) + B(IAC, SB, COM, 4, 1, IAC, SE));
    codec.RequestLine({300, 'm', 6, comm::StopBits::One});
    // The rate command takes 10 bytes and the data size 7, so the parity command sits at offset 17
    // and is 7 bytes long: mark is 4, and space below is 5.
    EXPECT_EQ(codec.TakeOutput().substr(17, 7), B(IAC, SB, COM, 3, 4, IAC, SE));
    codec.RequestLine({300, 's', 6, comm::StopBits::One});
    EXPECT_EQ(codec.TakeOutput().substr(17, 7), B(IAC, SB, COM, 3, 5, IAC, SE));
}

// The server's answers to 28800,e,7,2 as ser2net sends them.
std::string Answers(int baudLow = 0x80, int dataBits = 7, int parity = 3, int stop = 2) {
    // 28800 is 0x7080, and the answer codes 101..104 are the SET commands plus 100; each argument
    // varies one field, so baudLow 0x81 gives 28801.
    return B(IAC, SB, COM, 101, 0, 0, 0x70, baudLow, IAC, SE) +
           B(IAC, SB, COM, 102, dataBits, IAC, SE) + B(IAC, SB, COM, 103, parity, IAC, SE) +
           B(IAC, SB, COM, 104, stop, IAC, SE);
}

struct ReplyRow {
    const char* name;
    std::string received;
    Reply reply;
    std::string refusal;
};

void PrintTo(const ReplyRow& row, std::ostream* os) {
    *os << row.name;
}

class TelnetLineReply : public testing::TestWithParam<ReplyRow> {};

// The cut starts at 0, so the first piece can be empty; the answers must never make the codec send
// anything.
TEST_P(TelnetLineReply, IsJudgedAgainstTheRequestWhereverTheReadsSplit) {
    const ReplyRow& row = GetParam();
    const comm::LineSettings asked{28800, 'e', 7, comm::StopBits::Two};
    for (std::size_t cut = 0; cut < row.received.size(); ++cut) {
        TelnetCodec codec;
        const Result result = Feed(
            {row.received.substr(0, cut), row.received.substr(cut)}, true,
            [&](TelnetCodec& c) { c.RequestLine(asked); }, &codec);
        EXPECT_EQ(codec.LineReply(), row.reply) << "split after byte " << cut;
        EXPECT_EQ(codec.Refusal(), row.refusal) << "split after byte " << cut;
        EXPECT_EQ(result.output, "");
    }
}

// ThreeOfFour keeps the first 24 bytes (10 + 7 + 7), so the stop-bit answer is missing; a rate
// answer with three value bytes or a data-size answer with two is not an answer; notifications
// 106..108 and subnegotiations of other options never count.
INSTANTIATE_TEST_SUITE_P(
    Telnet, TelnetLineReply,
    testing::Values(
        ReplyRow{"AllAsAsked", Answers(), Reply::Confirmed, ""},
        ReplyRow{"AnswersAmongData", "ab" + Answers().substr(0, 10) + "c" + Answers().substr(10),
                 Reply::Confirmed, ""},
        ReplyRow{"ThreeOfFour", Answers().substr(0, 24), Reply::Waiting, ""},
        ReplyRow{"OtherRate", Answers(0x81), Reply::Refused,
                 "the server refused 28800 baud (it set 28801)"},
        ReplyRow{"OtherDataBits", Answers(0x80, 8), Reply::Refused,
                 "the server refused 7 data bits (it set 8)"},
        ReplyRow{"OtherParity", Answers(0x80, 7, 1), Reply::Refused,
                 "the server refused even parity (it set none)"},
        ReplyRow{"OtherStopBits", Answers(0x80, 7, 3, 3), Reply::Refused,
                 "the server refused 2 stop bits (it set 1.5)"},
        ReplyRow{"OneRefusalIsEnough", Answers().substr(0, 10) + B(IAC, SB, COM, 102, 6, IAC, SE),
                 Reply::Refused, "the server refused 7 data bits (it set 6)"},
        ReplyRow{"MalformedAnswersAreNoAnswers",
                 B(IAC, SB, COM, 101, 0, 0x70, 0x80, IAC, SE, IAC, SB, COM, 102, 7, 7, IAC, SE) +
                     Answers().substr(17),
                 Reply::Waiting, ""},
        ReplyRow{"NotificationsAreNoAnswers",
                 B(IAC, SB, COM, 106, 0x60, IAC, SE, IAC, SB, COM, 107, 0x30, IAC, SE, IAC, SB, COM,
                   108, IAC, SE),
                 Reply::Waiting, ""},
        ReplyRow{"OtherOptionsSubnegotiationIsNoAnswer",
                 B(IAC, SB, 45, 101, 0, 0, 0x70, 0x80, IAC, SE), Reply::Waiting, ""}),
    [](const testing::TestParamInfo<ReplyRow>& info) { return info.param.name; });

TEST(TelnetCodec, NothingAskedNothingJudged) {
    TelnetCodec codec;
    std::string data;
    codec.Decode(Answers(), data);
    // Answers arriving before any request leave the state at NotAsked.
    EXPECT_EQ(codec.LineReply(), Reply::NotAsked);
    codec.RequestLine({28800, 'e', 7, comm::StopBits::Two});
    EXPECT_EQ(codec.LineReply(), Reply::Waiting) << "answers before the request are not kept";
}

TEST(TelnetCodec, AnswersToAnEarlierRequestAreNotTakenForTheLatest) {
    TelnetCodec codec;
    codec.RequestLine({9600, 'n', 8, comm::StopBits::One});
    codec.RequestLine({28800, 'e', 7, comm::StopBits::Two});
    std::string data;
    // These answers match the first request, so they must not confirm the second one, which
    // replaced it.
    codec.Decode(B(IAC, SB, COM, 101, 0, 0, 0x25, 0x80, IAC, SE) +
                     B(IAC, SB, COM, 102, 8, IAC, SE) + B(IAC, SB, COM, 103, 1, IAC, SE) +
                     B(IAC, SB, COM, 104, 1, IAC, SE),
                 data);
    EXPECT_EQ(codec.LineReply(), Reply::Waiting);
    codec.Decode(Answers(), data);
    EXPECT_EQ(codec.LineReply(), Reply::Confirmed);
}

TEST(TelnetCodec, ValueLeftUnansweredDoesNotHoldUpTheNextRequest) {
    // ser2net on Linux answers SET-STOPSIZE 1.5 with nothing at all.
    TelnetCodec codec;
    codec.RequestLine({28800, 'e', 7, comm::StopBits::OnePointFive});
    std::string data;
    codec.Decode(Answers().substr(0, 24), data);
    EXPECT_EQ(codec.LineReply(), Reply::Waiting);
    // Three of four answers came, so the stop-bit value is the one still awaited; the next request
    // starts again from the rate.
    EXPECT_EQ(codec.Unanswered(), "1.5 stop bits");
    codec.RequestLine({28800, 'e', 7, comm::StopBits::Two});
    EXPECT_EQ(codec.Unanswered(), "28800 baud");
    codec.Decode(Answers(), data);
    EXPECT_EQ(codec.LineReply(), Reply::Confirmed);
    EXPECT_EQ(codec.Unanswered(), "");
}

TEST(TelnetCodec, UnansweredNamesWhatIsStillAwaited) {
    TelnetCodec codec;
    EXPECT_EQ(codec.Unanswered(), "");
    codec.RequestLine({28800, 'e', 7, comm::StopBits::Two});
    EXPECT_EQ(codec.Unanswered(), "28800 baud");
    std::string data;
    // Answers().substr(0, 10) is the rate answer alone, so the next awaited value is the data
    // size, then parity, then stop bits.
    codec.Decode(Answers().substr(0, 10), data);
    EXPECT_EQ(codec.Unanswered(), "7 data bits");
    codec.Decode(Answers().substr(10, 7), data);
    EXPECT_EQ(codec.Unanswered(), "even parity");
    codec.Decode(Answers().substr(17, 7), data);
    EXPECT_EQ(codec.Unanswered(), "2 stop bits");
}

TEST(TelnetCodec, RateWithA255ByteIsUnderstoodInTheAnswer) {
    TelnetCodec codec;
    codec.RequestLine({65535, 'n', 8, comm::StopBits::One});
    std::string data;
    // The rate 65535 arrives as 00 00 FF FF FF FF and must be unescaped before it is compared,
    // without any of it leaking into data.
    codec.Decode(B(IAC, SB, COM, 101, 0, 0, IAC, IAC, IAC, IAC, IAC, SE) +
                     B(IAC, SB, COM, 102, 8, IAC, SE) + B(IAC, SB, COM, 103, 1, IAC, SE) +
                     B(IAC, SB, COM, 104, 1, IAC, SE),
                 data);
    EXPECT_EQ(codec.LineReply(), Reply::Confirmed);
    EXPECT_EQ(data, "");
}

}  // namespace
