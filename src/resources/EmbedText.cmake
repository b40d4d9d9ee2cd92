# Writes INPUT into OUTPUT as the body of `std::string_view resources::SYMBOL()`.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include <string_view>\n"
  "namespace resources {\n"
  "namespace { const unsigned char data[] = {${bytes}0}; }\n"
  "std::string_view ${SYMBOL}() {\n"
  "    return std::string_view(reinterpret_cast<const char*>(data), sizeof data - 1);\n"
  "}\n"
  "}\n")
