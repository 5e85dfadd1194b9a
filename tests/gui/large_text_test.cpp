// Large texts in the text box come back byte for byte, whatever falls where the box cuts them
// into pieces on the way in and out.
#include "gui_fixture.h"

namespace {

const std::string LOCK = "\xf0\x9f\x94\x92"; // one character, two UTF-16 code units
const std::string EURO = "\xe2\x82\xac";
const std::string NO_BREAK = "\xc2\xa0";

std::string Repeat(const std::string& unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text += unit;
    return text;
}

struct LargeCase {
    const char* name;
    std::string text;
};

const std::size_t MB = std::size_t{1} << 20;

std::vector<LargeCase> LargeCases() {
    return {
        // Pairs of code units at even positions, and after one letter at odd ones, so that a
        // cut every so many code units falls between the halves of a pair in one of the two.
        {"PairsOnOneLine", Repeat(LOCK, 5 * MB)},
        {"PairsShiftedByOne", "a" + Repeat(LOCK, 5 * MB)},
        {"MixedLinesWithCrLf", Repeat("line " + EURO + NO_BREAK + LOCK + " \t\r\n", 3 * MB)},
        {"LongLinesAndEmptyOnes", Repeat(std::string(70000, 'x') + "\r\n\r\n", 3 * MB)},
        {"OneLineOfWords", Repeat("word ", 3 * MB)},
    };
}

} // namespace

class LargeTextTest : public GuiTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeTextTest, SetReadAndRebuiltByteForByte) {
    const std::string& text = GetParam().text;
    WriteSettings("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n");
    Start();
    SetText(text);
    EXPECT_TRUE(Text() == text) << "read back after setting";
    Click(IDC_WORDWRAP);
    EXPECT_TRUE(Text() == text) << "read back after a rebuild";
    SetText("");
    EXPECT_EQ(Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeTextTest, ::testing::ValuesIn(LargeCases()),
                         [](const auto& info) { return std::string(info.param.name); });
