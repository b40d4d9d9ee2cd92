// The base of every error the platform and the program raise. Its message is 8-bit text,
// as the default error report shows it; what() gives the same text as UTF-8 for logs and
// test output.
#pragma once

#include <exception>
#include <string>

#include "AnsiString.h"

class Exception : public std::exception {
  public:
    explicit Exception(AnsiString message)
        : message_(std::move(message)), utf8_(message_.ToUtf8()) {}
    const AnsiString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    AnsiString message_;
    std::string utf8_;
};
