// Which of another program's offered types the clipboard on native Wayland reads: UTF-8 text
// first, by its name in either spelling of the charset, then the X11 name, then plain text;
// nothing when the offer has no text. And how a text read in pieces is held: never past the cap
// on one change, in size or in memory (the X11 reader's rule too). (The reading itself is tested
// against a real compositor, headless sway, in tests/e2e/wayland*.sh.)
#include "platform/clipboard/capped_text.h"
#include "platform/clipboard/wayland_clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct TypeCase {
    const char* name;
    std::vector<std::string> offered;
    std::optional<std::string> chosen;
};

const TypeCase TYPE_CASES[] = {
    {"Utf8First",
     {"text/plain", "UTF8_STRING", "text/plain;charset=utf-8"},
     "text/plain;charset=utf-8"},
    {"CharsetInCapitals", {"TEXT", "text/plain;charset=UTF-8"}, "text/plain;charset=UTF-8"},
    {"X11NameNext", {"STRING", "text/plain", "UTF8_STRING"}, "UTF8_STRING"},
    {"PlainTextLast", {"text/html", "text/plain"}, "text/plain"},
    {"NoText", {"image/png", "text/uri-list"}, std::nullopt},
    {"NothingOffered", {}, std::nullopt},
};

void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChooseTextMimeTypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(ChooseTextMimeTypeTest, ReadsThePreferredTextType) {
    EXPECT_EQ(layer::wayland::ChooseTextMimeType(GetParam().offered), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Offers, ChooseTextMimeTypeTest, testing::ValuesIn(TYPE_CASES),
                         [](const testing::TestParamInfo<TypeCase>& info) {
                             return std::string(info.param.name);
                         });

// Pieces as a pipe or an X server hands them over: a first one of any size, then full ones.
// Each is taken while the text stays within the cap; the first one past it is refused and
// leaves the text as it was; the memory held never exceeds the cap.
TEST(AppendWithinCapTest, HoldsTheTextAndNoMoreThanTheCap) {
    constexpr std::size_t CAP = 1 << 20;
    for (const std::size_t first : {std::size_t{1}, std::size_t{100}, std::size_t{1000},
                                    std::size_t{4095}, std::size_t{65536}, CAP}) {
        SCOPED_TRACE("a first piece of " + std::to_string(first) + " bytes");
        std::string text;
        std::string expected;
        std::size_t piece = first;
        for (char fill = 'a'; expected.size() + piece <= CAP; fill = fill == 'z' ? 'a' : fill + 1) {
            const std::string bytes(piece, fill);
            ASSERT_TRUE(layer::clipboard::AppendWithinCap(text, bytes, CAP));
            expected += bytes;
            ASSERT_EQ(text, expected);
            ASSERT_LE(text.capacity(), CAP);
            piece = 65536;
        }
        EXPECT_FALSE(layer::clipboard::AppendWithinCap(text, std::string(piece, '!'), CAP));
        EXPECT_EQ(text, expected) << "a piece past the cap changes nothing";
        EXPECT_LE(text.capacity(), CAP);
    }
}

} // namespace
