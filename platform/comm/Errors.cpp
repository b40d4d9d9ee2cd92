/*
 * Throws EOleException: UTF-16 messages go through the system code page, ASCII messages pass as
 * they are.
 */
#include "platform/comm/Errors.h"

#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/system/CodePage.h"

namespace comm {

void Raise(std::u16string_view message) {
    throw EOleException(WideToAnsi(message));
}

void Raise(std::string_view ascii) {
    throw EOleException(AnsiString(std::string(ascii)));
}

}  // namespace comm
