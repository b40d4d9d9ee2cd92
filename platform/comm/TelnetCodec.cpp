/*
 * Carries out the Telnet client codec. Decode keeps its parser state in state_ between calls, so a
 * command split across two pieces continues where it stopped. Option commands go to Command, which
 * tracks each option and side in us_ and him_ and queues replies into output_. Subnegotiations
 * collect in sb_, and COM-PORT-OPTION replies reach ComPortReply, which matches them against
 * fields_ as filled by RequestLine. LineReply, Refusal and Unanswered only read fields_, and
 * TakeOutput hands over whatever has been queued.
 */
#include "platform/comm/TelnetCodec.h"

#include <algorithm>
#include <cstring>

namespace comm {
namespace {

using namespace telnet;

// These options are accepted when the server offers or asks for them; any other option is refused.
bool Supported(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

// SET-PARITY codes are 1 none, 2 odd, 3 even, 4 mark and 5 space; 'n' and any unknown letter give
// 1.
std::uint8_t ParityCode(char parity) {
    switch (parity) {
        case 'o':
            return 2;
        case 'e':
            return 3;
        case 'm':
            return 4;
        case 's':
            return 5;
        default:
            return 1;
    }
}

// SET-STOPSIZE codes are 1 one, 2 two and 3 one and a half; StopName reverses the mapping.
std::uint8_t StopCode(StopBits stop) {
    switch (stop) {
        case StopBits::Two:
            return 2;
        case StopBits::OnePointFive:
            return 3;
        default:
            return 1;
    }
}

std::string Number(std::uint32_t value) {
    return std::to_string(value);
}

// An unknown code from a server still reads as text, for example "code 9".
std::string ParityName(std::uint32_t code) {
    switch (code) {
        case 1:
            return "none";
        case 2:
            return "odd";
        case 3:
            return "even";
        case 4:
            return "mark";
        case 5:
            return "space";
        default:
            return "code " + Number(code);
    }
}

std::string StopName(std::uint32_t code) {
    switch (code) {
        case 1:
            return "1";
        case 2:
            return "2";
        case 3:
            return "1.5";
        default:
            return "code " + Number(code);
    }
}

// "7 data bits" for what was asked; the value alone, "8", for what the server kept.
std::string FieldValue(std::size_t index, std::uint32_t value) {
    if (index == 2) return ParityName(value);
    if (index == 3) return StopName(value);
    return Number(value);
}

// Index 0 is baud, 1 data bits, 2 parity and 3 stop bits. For example, (0, 9600) gives "9600
// baud", (2, 1) gives "no parity" and (3, 3) gives "1.5 stop bits".
std::string FieldName(std::size_t index, std::uint32_t value) {
    switch (index) {
        case 0:
            return Number(value) + " baud";
        case 1:
            return Number(value) + " data bits";
        case 2:
            return value == 1 ? std::string("no parity") : ParityName(value) + " parity";
        default:
            return StopName(value) + (value == 1 ? " stop bit" : " stop bits");
    }
}

}  // namespace

// The 3-byte command is only queued in output_; the caller sends it after TakeOutput.
void TelnetCodec::Send(std::uint8_t verb, std::uint8_t option) {
    output_ += static_cast<char>(kIac);
    output_ += static_cast<char>(verb);
    output_ += static_cast<char>(option);
}

// started_ lets ComPortControl report Refused for the No state. ask only sends from No, so an
// option already Yes or WantYes is not requested again.
void TelnetCodec::Start() {
    started_ = true;
    auto ask = [&](Q& q, std::uint8_t verb, std::uint8_t option) {
        if (q != Q::No) return;
        q = Q::WantYes;
        Send(verb, option);
    };
    ask(us_[kComPortOption], kWill, kComPortOption);
    ask(us_[kBinary], kWill, kBinary);
    ask(him_[kBinary], kDo, kBinary);
    ask(us_[kSuppressGoAhead], kWill, kSuppressGoAhead);
    ask(him_[kSuppressGoAhead], kDo, kSuppressGoAhead);
}

// WILL and WONT describe what the server does, so they update him_ and are answered with DO or
// DONT; DO and DONT update us_. An offer on an option already Yes gets no reply, and WantYes
// becomes Yes silently because the offer answers our request. An unsupported option is refused
// once per side, so DO 24 received twice queues a single WONT 24.
void TelnetCodec::Command(std::uint8_t verb, std::uint8_t option) {
    const bool offer = verb == kWill || verb == kDo;
    const bool himSide = verb == kWill || verb == kWont;
    Q& q = himSide ? him_[option] : us_[option];
    const std::uint8_t yes = himSide ? kDo : kWill;
    const std::uint8_t no = himSide ? kDont : kWont;
    if (offer) {
        if (q == Q::Yes) return;
        if (q == Q::WantYes) {
            q = Q::Yes;  // the answer to our own request
            return;
        }
        if (Supported(option)) {
            q = Q::Yes;
            Send(yes, option);
            return;
        }
        auto& refused = himSide ? refusedHim_ : refusedUs_;
        if (refused.test(option)) return;
        refused.set(option);
        Send(no, option);
        return;
    }
    // WONT or DONT: only a change from Yes is acknowledged; a refusal of our request, or a
    // repeat, needs no answer.
    const bool wasYes = q == Q::Yes;
    // A refused request also ends in No. After Start, ComPortControl then reports Refused.
    q = Q::No;
    if (wasYes) Send(no, option);
}

void TelnetCodec::Decode(std::string_view received, std::string& data) {
    const char* p = received.data();
    const char* const end = p + received.size();
    while (p < end) {
        if (state_ == State::Data) {
            // Plain data up to the next IAC is copied in one run instead of byte by byte.
            const void* iac = std::memchr(p, kIac, static_cast<std::size_t>(end - p));
            const char* stop = iac ? static_cast<const char*>(iac) : end;
            data.append(p, static_cast<std::size_t>(stop - p));
            p = stop;
            if (p == end) break;
            state_ = State::Iac;
            ++p;
            continue;
        }
        const auto c = static_cast<std::uint8_t>(*p++);
        switch (state_) {
            // Never reached, because the Data state is handled before the switch.
            case State::Data:
                break;
            case State::Iac:
                // IAC IAC is one data byte of value 255.
                if (c == kIac) {
                    data += static_cast<char>(kIac);
                    state_ = State::Data;
                } else if (c >= kWill) {
                    verb_ = c;
                    state_ = State::Verb;
                } else if (c == kSb) {
                    state_ = State::SbOption;
                } else {
                    // NOP, GA, DM and the like, and an SE with no SB before it: nothing a
                    // byte pipe to a serial device has a use for.
                    state_ = State::Data;
                }
                break;
            case State::Verb:
                Command(verb_, c);
                state_ = State::Data;
                break;
            case State::SbOption:
                // The byte after SB names the option, and each subnegotiation starts with an empty
                // buffer.
                sbOption_ = c;
                sb_.clear();
                sbOverflow_ = false;
                state_ = State::SbData;
                break;
            case State::SbData:
            case State::SbIac:
                if (state_ == State::SbData && c == kIac) {
                    state_ = State::SbIac;
                    break;
                }
                // In SbData every byte is stored, and in SbIac a second IAC is stored as one 255.
                // Bytes past kMaxSubnegotiation set sbOverflow_, so the whole subnegotiation is
                // dropped at SE.
                if (state_ == State::SbData || c == kIac) {
                    if (sb_.size() < kMaxSubnegotiation)
                        sb_ += static_cast<char>(c);
                    else
                        sbOverflow_ = true;
                    state_ = State::SbData;
                    break;
                }
                if (c == kSe) {
                    Subnegotiation();
                    state_ = State::Data;
                    break;
                }
                // Any other command inside a subnegotiation ends it unfinished; the command
                // itself still counts.
                sb_.clear();
                if (c >= kWill) {
                    verb_ = c;
                    state_ = State::Verb;
                } else if (c == kSb) {
                    state_ = State::SbOption;
                } else {
                    state_ = State::Data;
                }
                break;
        }
    }
}

void TelnetCodec::Encode(std::string_view data, std::string& wire) {
    wire.reserve(wire.size() + data.size());
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t iac = data.find(static_cast<char>(kIac), start);
        if (iac == std::string_view::npos) {
            wire.append(data.substr(start));
            return;
        }
        // The 255 is copied, then a second one is added, so "A\xffB" goes out as "A\xff\xffB".
        wire.append(data.substr(start, iac + 1 - start));
        wire += static_cast<char>(kIac);
        start = iac + 1;
    }
}

std::string TelnetCodec::Encode(std::string_view data) {
    std::string wire;
    Encode(data, wire);
    return wire;
}

std::string TelnetCodec::TakeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

bool TelnetCodec::Enabled(Side side, std::uint8_t option) const {
    return (side == Side::Us ? us_ : him_)[option] == Q::Yes;
}

// Before Start, No means nothing has been asked yet, so it counts as Pending.
TelnetCodec::Agreement TelnetCodec::ComPortControl() const {
    switch (us_[kComPortOption]) {
        case Q::Yes:
            return Agreement::Agreed;
        case Q::WantYes:
            return Agreement::Pending;
        default:
            return started_ ? Agreement::Refused : Agreement::Pending;
    }
}

void TelnetCodec::Subnegotiation() {
    // The first byte is the command code and the rest is its value.
    if (sbOverflow_ || sbOption_ != kComPortOption || sb_.empty()) return;
    ComPortReply(static_cast<std::uint8_t>(sb_[0]), std::string_view(sb_).substr(1));
}

void TelnetCodec::ComPortReply(std::uint8_t code, std::string_view value) {
    // Line-state and modem-state notifications, flow-control suspend and resume (TCP holds
    // the sender back already) and the signature are not needed for a byte pipe.
    if (code < kServerOffset + kSetBaudRate || code > kServerOffset + kSetStopSize) return;
    const std::size_t index = code - kServerOffset - kSetBaudRate;
    std::uint32_t answer = 0;
    if (index == 0) {
        // Baud comes as 4 bytes, most significant first: 00 00 25 80 is 9600. A value of the wrong
        // size is ignored.
        if (value.size() != 4) return;
        for (char c : value) answer = answer << 8 | static_cast<std::uint8_t>(c);
    } else {
        if (value.size() != 1) return;
        answer = static_cast<std::uint8_t>(value[0]);
    }
    Field& field = fields_[index];
    auto& outstanding = field.outstanding;
    if (outstanding.empty()) return;  // nothing asked: not an answer to anything
    if (answer == outstanding.back()) {
        field.answered = true;
        field.answer = answer;
        outstanding.clear();
        return;
    }
    // With outstanding [9600, 19200], an answer of 9600 leaves [19200] still waiting. An answer of
    // 115200 matches neither and is taken as what the server kept.
    const auto earlier = std::find(outstanding.begin(), outstanding.end(), answer);
    if (earlier != outstanding.end()) {
        // The late answer to an earlier request; the latest is still to come.
        outstanding.erase(outstanding.begin(), earlier + 1);
        return;
    }
    // A value nobody asked for: what the server kept instead of the latest request.
    field.answered = true;
    field.answer = answer;
    outstanding.clear();
}

// Each call clears every answer, records the new value and adds it to outstanding. Baud is encoded
// as 4 bytes, most significant first, and the others as one byte; command codes kSetBaudRate + i
// follow the fields_ order. For 9600 the queued bytes are IAC SB 44 1 00 00 25 80 IAC SE.
void TelnetCodec::RequestLine(const LineSettings& line) {
    lineAsked_ = true;
    const std::array<std::uint32_t, 4> values = {static_cast<std::uint32_t>(line.baud),
                                                 static_cast<std::uint32_t>(line.dataBits),
                                                 ParityCode(line.parity), StopCode(line.stopBits)};
    for (std::size_t i = 0; i < values.size(); ++i) {
        Field& field = fields_[i];
        field.asked = values[i];
        field.answered = false;
        // A server that never answers must not make the list grow without end.
        if (field.outstanding.size() >= 16) field.outstanding.erase(field.outstanding.begin());
        field.outstanding.push_back(values[i]);

        std::string value;
        if (i == 0) {
            for (int shift = 24; shift >= 0; shift -= 8)
                value += static_cast<char>(values[i] >> shift & 0xff);
        } else {
            value += static_cast<char>(values[i]);
        }
        output_ += static_cast<char>(kIac);
        output_ += static_cast<char>(kSb);
        output_ += static_cast<char>(kComPortOption);
        output_ += static_cast<char>(kSetBaudRate + i);
        // A rate such as 65535 has 255 among its bytes; inside SB it is doubled as well.
        Encode(value, output_);
        output_ += static_cast<char>(kIac);
        output_ += static_cast<char>(kSe);
    }
}

TelnetCodec::Reply TelnetCodec::LineReply() const {
    // A single differing answer makes the reply Refused even while other fields are still
    // unanswered.
    if (!lineAsked_) return Reply::NotAsked;
    bool all = true;
    for (const Field& field : fields_) {
        if (field.answered && field.answer != field.asked) return Reply::Refused;
        all = all && field.answered;
    }
    return all ? Reply::Confirmed : Reply::Waiting;
}

// Fields are checked in order: baud, data bits, parity, then stop bits. Asking for 1.5 stop bits
// and being answered 1 gives "the server refused 1.5 stop bits (it set 1)".
std::string TelnetCodec::Refusal() const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        if (field.answered && field.answer != field.asked)
            return "the server refused " + FieldName(i, field.asked) + " (it set " +
                   FieldValue(i, field.answer) + ")";
    }
    return {};
}

// Fields are checked in the same order, and the first one with no answer is named.
std::string TelnetCodec::Unanswered() const {
    if (!lineAsked_) return {};
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!fields_[i].answered) return FieldName(i, fields_[i].asked);
    return {};
}

}  // namespace comm
