// The window layouts the program carries.
#pragma once

#include <string_view>

namespace resources {

std::string_view Unit1Layout();

}  // namespace resources
