// The one UTF-8 encoder every typed field uses: the byte sequences at each
// length's bounds, the values that are no character, and an append that
// never cuts a character or overruns its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/utf8.h"

TEST(Utf8, EncodesEachLengthAtItsBounds) {
    struct Case {
        int cp;
        const char *bytes;  // empty: refused
    } cases[] = {
        {0x41, "A"},           {0x7F, "\x7F"},         {0x80, "\xC2\x80"},         {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"}, {0x4E2D, "中"},        {0xFFFF, "\xEF\xBF\xBF"},   {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0xD800, ""},  {0xDFFF, ""},               {0x110000, ""},
        {-1, ""},
    };
    for (const Case &c : cases) {
        char out[4] = {};
        const int n = Utf8_Encode(c.cp, out);
        EXPECT_EQ(std::string(out, (size_t)n), c.bytes) << std::hex << c.cp;
    }
}

TEST(Utf8, AppendKeepsWholeCharactersInsideTheBuffer) {
    char text[8] = "ab";
    EXPECT_TRUE(Utf8_Append(text, (int)sizeof text, 0x4E2D));  // 5 bytes
    EXPECT_FALSE(Utf8_Append(text, (int)sizeof text, 0x10000)) << "4 more would leave no room for the end";
    EXPECT_TRUE(Utf8_Append(text, (int)sizeof text, 'c'));
    EXPECT_TRUE(Utf8_Append(text, (int)sizeof text, 'd'));     // 7 bytes: full
    EXPECT_FALSE(Utf8_Append(text, (int)sizeof text, 'e'));
    EXPECT_FALSE(Utf8_Append(text, (int)sizeof text, 0xD800));
    EXPECT_STREQ(text, "ab中cd");
    EXPECT_FALSE(Utf8_Append(nullptr, 8, 'a'));
    EXPECT_FALSE(Utf8_Append(text, 0, 'a'));
}
