// What a notice says of a command: the count of the plain text's characters as the box shows
// them, and nothing of the text itself.
#include "ui/command_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountCase {
    const char* name;
    std::string text;
    int characters;
};

const CountCase COUNT_CASES[] = {
    {"Empty", "", 0},
    {"Ascii", "Meet me", 7},
    {"LineBreakIsOne", "a\r\nb", 3},
    {"LoneCrAndLf", "a\rb\nc", 5},
    {"TwoByteCharacters",
     "Gr\xc3\xbc\xc3\x9f"
     "e",
     5},
    {"FourByteCharacter", "\xf0\x9f\x94\x92!", 2},
    {"InvalidBytesEachOne", "\xff\xfe", 2},
    {"CutCharacterEachByte", "a\xe2\x82", 3},
    {"LeadWithoutItsRest",
     "\xc3"
     "a",
     2},
};

class CountCharactersTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountCharactersTest, CountsAsTheBoxShows) {
    EXPECT_EQ(CountCharacters(GetParam().text), GetParam().characters);
}

INSTANTIATE_TEST_SUITE_P(Texts, CountCharactersTest, testing::ValuesIn(COUNT_CASES),
                         [](const testing::TestParamInfo<CountCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CommandNoticeTest, SaysTheCountWithThousandsAndWhereTheResultIs) {
    EXPECT_EQ(DoneNotice(true, 1234, true).summary.Str(), "Encrypted 1,234 characters");
    EXPECT_EQ(DoneNotice(true, 1234, true).body.Str(), "The result is on the clipboard.");
    EXPECT_EQ(DoneNotice(false, 1, false).summary.Str(), "Decrypted 1 character");
    EXPECT_EQ(DoneNotice(false, 1, false).body.Str(), "The result is in the text box.");
    EXPECT_EQ(DoneNotice(true, 999, true).summary.Str(), "Encrypted 999 characters");
    EXPECT_EQ(DoneNotice(true, 1000000, true).summary.Str(), "Encrypted 1,000,000 characters");
    EXPECT_EQ(RefusedNotice(false, "No valid key to decrypt with!").summary.Str(),
              "Could not decrypt");
    EXPECT_EQ(RefusedNotice(false, "No valid key to decrypt with!").body.Str(),
              "No valid key to decrypt with!");
    EXPECT_EQ(NothingToDoNotice(true).summary.Str(), "Nothing to encrypt");
}

} // namespace
