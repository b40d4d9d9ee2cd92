// What the fault tests share on top of the window fixture: the received text as the log
// shows it, the message the control gives for an open, and a text for sending.
#pragma once

#include <string>

#include "tests/app/FormFixture.h"

namespace faults {

// The received characters of every log line (each line without its codes), oldest first.
std::string LoggedText(TListBox* log);

// What the user sees once "Başlat" could not open the port: one box, "Seri port açılamıyor"
// titled "Hata", the start caption kept and the port closed.
void ExpectStartRefused(TForm1* form, const BoxWatcher& boxes);

// The control's own message when putting PortOpen true fails, or empty when it opened.
std::string OpenError(TMSComm* control);

// `size` bytes of "0,1,2,...": no NUL (the send field cannot hold one), each stretch
// telling where it belongs.
std::string Numbered(std::size_t size);

// Where `got` first differs from `sent`, for a failure message; "same" when it does not.
std::string FirstDifference(const std::string& got, const std::string& sent);

}  // namespace faults
