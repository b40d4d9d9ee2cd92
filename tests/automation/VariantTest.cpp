/*
 * Checks that a Variant built from code-page bytes acts as ordinary text. It must report the
 * String type, widen exactly as AnsiToWide does, compare equal to the same text held wide in
 * either operand order, and give its bytes back unchanged. The parameterised cases cover number
 * parsing and its failures. The plain tests cover boolean words, all 256 byte values and
 * inequality with near-identical values.
 */
#include <gtest/gtest.h>

#include "platform/automation/Variant.h"
#include "platform/system/CodePage.h"

namespace {

// Byte values 0 to 255 in order, NUL included, so the AnsiString must take its length from the
// std::string rather than stop at the first zero.
AnsiString AllBytes() {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    return AnsiString(all);
}

}  // namespace

// Text made from bytes is text like any other: the same kind, the same conversions and
// equal to the same characters held wide.
struct TextCase {
    const char* utf8;
    // When true, AsInt32 must give value and AsBool must match value != 0; when false, both the
    // narrow and the wide variant must throw.
    bool number;
    std::int32_t value;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.utf8 << '"';
}

class VariantFromBytes : public testing::TestWithParam<TextCase> {};

TEST_P(VariantFromBytes, ConvertsAsTheSameTextHeldWide) {
    const AnsiString bytes = AnsiString::FromUtf8(GetParam().utf8);
    const Variant narrow(bytes);
    const Variant wide(AnsiToWide(bytes));
    EXPECT_EQ(narrow.VarType(), Variant::Type::String);
    EXPECT_EQ(narrow.AsWideString(), wide.AsWideString());
    EXPECT_EQ(narrow.AsAnsiString(), bytes);
    EXPECT_TRUE(narrow == wide);
    EXPECT_TRUE(wide == narrow);
    if (GetParam().number) {
        EXPECT_EQ(narrow.AsInt32(), GetParam().value);
        EXPECT_EQ(narrow.AsBool(), GetParam().value != 0);
    } else {
        EXPECT_THROW(narrow.AsInt32(), EVariantError);
        EXPECT_THROW(wide.AsInt32(), EVariantError);
    }
}

// "  -42" shows that leading blanks are skipped and a sign is read. "1 2" shows that an inner
// blank is refused. "" shows that empty text is not zero.
INSTANTIATE_TEST_SUITE_P(Texts, VariantFromBytes,
                         testing::Values(TextCase{"", false, 0}, TextCase{"  -42", true, -42},
                                         TextCase{"9600", true, 9600}, TextCase{"Işık", false, 0},
                                         TextCase{"1 2", false, 0},
                                         TextCase{"\x01\x7F", false, 0}));

TEST(VariantFromBytes, BooleanWordsReadAsBooleans) {
    EXPECT_TRUE(Variant("True"_ansi).AsBool());
    EXPECT_FALSE(Variant("false"_ansi).AsBool());
    EXPECT_THROW(Variant("yes"_ansi).AsBool(), EVariantError);
}

TEST(VariantFromBytes, EveryByteComesBackAndWidensThroughTheCodePage) {
    const AnsiString all = AllBytes();
    Variant v(all);
    EXPECT_EQ(v.AsWideString(), AnsiToWide(all));
    EXPECT_EQ(v.AsAnsiString(), all);
    // Taken from a variant that is going away, the bytes are still all there.
    EXPECT_EQ(std::move(v).AsAnsiString(), all);
}

// A trailing blank, a letter case change, a numeric kind holding the same value, and an empty text
// against an unassigned Variant are each unequal.
TEST(VariantFromBytes, DiffersFromOtherTextAndOtherKinds) {
    EXPECT_FALSE(Variant("ab"_ansi) == Variant(u"ab "));
    EXPECT_FALSE(Variant("ab"_ansi) == Variant("aB"_ansi));
    EXPECT_FALSE(Variant("-1"_ansi) == Variant(std::int16_t{-1}));
    EXPECT_FALSE(Variant(""_ansi) == Variant());
}
