// The Telnet / RFC 2217 parser on whatever a server (or anything pretending to be one) may
// send. Decoding never fails; it gives the same data, answers and state whether the bytes
// come at once or one at a time; every answer is a well-formed 3-byte negotiation command,
// never more bytes than were received; and any data encoded and decoded again comes back
// as it was, with no answer at all.
//
// Input: the first byte's low bits say whether the client started negotiating and asked
// for a line (whose values come from the next bytes); the rest is the received stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/Check.h"
#include "platform/comm/TelnetCodec.h"

namespace {

using comm::TelnetCodec;

struct Outcome {
    std::string data;
    std::string output;
    TelnetCodec::Agreement comPort;
    TelnetCodec::Reply reply;
    std::string refusal;
    std::string unanswered;

    bool operator==(const Outcome&) const = default;
};

comm::LineSettings Line(std::string_view bytes) {
    comm::LineSettings line;
    if (bytes.size() < 4) return line;
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    line.baud =
        comm::kMinBaud + (at(0) << 16 | at(1) << 8 | at(2)) % (comm::kMaxBaud - comm::kMinBaud + 1);
    line.dataBits = 5 + at(3) % 4;
    line.parity = "neoms"[at(3) / 4 % 5];
    line.stopBits = static_cast<comm::StopBits>(at(3) / 20 % 3);
    return line;
}

// Feeds `stream` in pieces of `step` bytes (all at once when step is 0).
Outcome Run(bool start, const comm::LineSettings* line, std::string_view stream, std::size_t step) {
    TelnetCodec codec;
    if (start) codec.Start();
    if (line) codec.RequestLine(*line);
    (void)codec.TakeOutput();
    Outcome outcome;
    if (step == 0) step = stream.size() + 1;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        codec.Decode(stream.substr(at, step), outcome.data);
        outcome.output += codec.TakeOutput();
    }
    outcome.comPort = codec.ComPortControl();
    outcome.reply = codec.LineReply();
    outcome.refusal = codec.Refusal();
    outcome.unanswered = codec.Unanswered();
    return outcome;
}

void CheckAnswers(const std::string& output, std::size_t received) {
    FUZZ_CHECK(output.size() <= received);
    FUZZ_CHECK(output.size() % 3 == 0);
    for (std::size_t i = 0; i < output.size(); i += 3) {
        FUZZ_CHECK(static_cast<std::uint8_t>(output[i]) == comm::telnet::kIac);
        const auto verb = static_cast<std::uint8_t>(output[i + 1]);
        FUZZ_CHECK(verb >= comm::telnet::kWill && verb <= comm::telnet::kDont);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    fuzz::Remember(bytes, size);
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const bool start = (input[0] & 1) != 0;
    const bool askLine = (input[0] & 2) != 0;
    const comm::LineSettings line = Line(input.substr(1));
    const std::string_view stream = input.substr(1);

    const Outcome whole = Run(start, askLine ? &line : nullptr, stream, 0);
    CheckAnswers(whole.output, stream.size());
    FUZZ_CHECK(whole.data.size() <= stream.size());
    FUZZ_CHECK((whole.reply == TelnetCodec::Reply::Refused) == !whole.refusal.empty());
    FUZZ_CHECK(askLine || whole.reply == TelnetCodec::Reply::NotAsked);
    FUZZ_CHECK(Run(start, askLine ? &line : nullptr, stream, 1) == whole);
    FUZZ_CHECK(Run(start, askLine ? &line : nullptr, stream,
                   1 + (static_cast<std::uint8_t>(input[0]) >> 2)) == whole);

    // Data through the encoder and back; the client's own line request carries no data.
    const std::string wire = TelnetCodec::Encode(stream);
    const Outcome back = Run(start, askLine ? &line : nullptr, wire, 0);
    FUZZ_CHECK(back.data == stream);
    FUZZ_CHECK(back.output.empty());
    TelnetCodec client;
    client.RequestLine(line);
    const Outcome request = Run(false, nullptr, client.TakeOutput() + wire, 7);
    FUZZ_CHECK(request.data == stream);
    return 0;
}
