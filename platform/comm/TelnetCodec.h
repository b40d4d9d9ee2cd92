// The client side of Telnet as a serial-to-network server (ser2net, a console server) speaks
// it for RFC 2217, Com Port Control: the byte stream parser and encoder, option negotiation,
// and the commands that set the far line's rate and framing. Pure C++ and no I/O, so every
// case can be tested and fuzzed; the transport moves the bytes.
//
//   TelnetCodec codec;
//   codec.Start();                              // offers COM-PORT-OPTION, BINARY, SGA
//   send(codec.TakeOutput());
//   codec.Decode(received, data);               // data keeps the device's bytes
//   send(codec.TakeOutput());                   // answers to what the server negotiated
//   if (codec.ComPortControl() == TelnetCodec::Agreement::Agreed) codec.RequestLine(line);
//   ... Decode until LineReply() is no longer Waiting; Refusal() says what the server kept
//   send(TelnetCodec::Encode(bytes));           // 255 goes out as IAC IAC
//
// Negotiation follows RFC 1143's rules, so it cannot loop: an answer is only sent to change
// state, never to acknowledge one. COM-PORT-OPTION, BINARY and SUPPRESS-GO-AHEAD are
// accepted either way; anything else is refused once per option and direction, however
// often the server asks. Every reply is one 3-byte command caused by one 3-byte command
// received, so decoding never queues more bytes than it was given.
//
// Without BINARY in both directions Telnet would turn CR into CR NUL; servers for serial
// ports all take BINARY, and the bytes are passed through untouched either way.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comm/Settings.h"

namespace comm {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPortOption = 44;

// COM-PORT-OPTION commands from client to server; the server answers with the same code
// plus kServerOffset.
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kServerOffset = 100;

// Longer subnegotiations (a server's signature text) are read to their end and dropped;
// nothing this client uses is more than a few bytes.
inline constexpr std::size_t kMaxSubnegotiation = 512;
}  // namespace telnet

class TelnetCodec {
  public:
    enum class Agreement { Pending, Agreed, Refused };
    enum class Reply { NotAsked, Waiting, Confirmed, Refused };
    // Which way an option works: we do it (WILL/WONT, answered by DO/DONT), or the server
    // does it (DO/DONT, answered by WILL/WONT).
    enum class Side { Us, Him };

    // Queues the client's offers: WILL COM-PORT-OPTION, WILL and DO BINARY, WILL and DO
    // SUPPRESS-GO-AHEAD. What the server has already enabled is not asked again.
    void Start();

    // Parses bytes as they were received, in pieces split anywhere: the data they carry is
    // appended to `data`, commands are handled and answers queued.
    void Decode(std::string_view received, std::string& data);

    // Data as it goes on the wire: every 255 doubled.
    static void Encode(std::string_view data, std::string& wire);
    static std::string Encode(std::string_view data);

    // Everything queued to send so far; the queue is empty afterwards.
    std::string TakeOutput();
    bool HasOutput() const { return !output_.empty(); }

    bool Enabled(Side side, std::uint8_t option) const;

    // Agreed once the server said DO COM-PORT-OPTION; Refused when, after Start(), it said
    // DONT (or took an agreement back).
    Agreement ComPortControl() const;

    // Queues SET-BAUDRATE, SET-DATASIZE, SET-PARITY and SET-STOPSIZE for `line`. A late
    // answer to an earlier request (one with that request's value) is not taken for an
    // answer to this one.
    void RequestLine(const LineSettings& line);
    // Confirmed when the server answered every value with the one asked for; Refused as soon
    // as one answer differs (a server answers what it kept when it cannot do a value).
    Reply LineReply() const;
    // What the server kept instead, e.g. "the server refused 7 data bits (it set 8)",
    // "the server refused even parity (it set none)"; empty
    // unless LineReply() is Refused.
    std::string Refusal() const;
    // The first value the server has not answered yet, e.g. "1.5 stop bits"; empty when none.
    std::string Unanswered() const;

  private:
    enum class State : std::uint8_t { Data, Iac, Verb, SbOption, SbData, SbIac };
    enum class Q : std::uint8_t { No, WantYes, Yes };

    void Command(std::uint8_t verb, std::uint8_t option);
    void Send(std::uint8_t verb, std::uint8_t option);
    void Subnegotiation();
    void ComPortReply(std::uint8_t code, std::string_view value);

    struct Field {
        // Values asked for and not answered yet, oldest first. A server may leave a value
        // it cannot do unanswered (ser2net does with 1.5 stop bits), so answers are matched
        // by value, not counted.
        std::vector<std::uint32_t> outstanding;
        std::uint32_t asked = 0;
        bool answered = false;
        std::uint32_t answer = 0;
    };

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::uint8_t sbOption_ = 0;
    bool sbOverflow_ = false;
    std::string sb_;
    std::string output_;
    bool started_ = false;
    bool lineAsked_ = false;
    std::array<Q, 256> us_{};
    std::array<Q, 256> him_{};
    std::bitset<256> refusedUs_;
    std::bitset<256> refusedHim_;
    // Indexed by command - 1: baud rate, data size, parity, stop size.
    std::array<Field, 4> fields_{};
};

}  // namespace comm
