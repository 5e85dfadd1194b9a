// The text form of the settings file: how a string is escaped, and that what a person or the
// program writes in that form reads back as the same bytes.
#include "platform/store/reg_format.h"
#include "store_fixture.h"

namespace {

// The escaping a reader of the file expects for a byte that is not part of a UTF-8 sequence.
std::string ExpectedEscape(unsigned char byte) {
    static const char* const hex = "0123456789abcdef";
    switch (byte) {
    case '\\':
        return "\\\\";
    case '"':
        return "\\\"";
    case '\r':
        return "\\r";
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    }
    if (byte < 0x20 || byte >= 0x7f)
        return std::string("\\x") + hex[byte >> 4] + hex[byte & 0xf];
    return std::string(1, static_cast<char>(byte));
}

TEST_F(StoreTest, EveryByteValueRoundTripsThroughAString) {
    // Bytes in rising order: no lead byte is ever followed by a continuation byte, so every
    // byte from 128 up is outside UTF-8 and escaped on its own.
    std::string allBytes;
    std::string escaped;
    for (int byte = 0; byte < 256; ++byte) {
        allBytes += static_cast<char>(byte);
        escaped += ExpectedEscape(static_cast<unsigned char>(byte));
    }
    const std::string line = "\"DefaultKey\"=\"" + escaped + "\"";
    EXPECT_EQ(regformat::FormatStringLine("DefaultKey", allBytes), line);

    std::string file = "[Settings]\n" + line + "\n";
    for (int byte = 0; byte < 256; ++byte) {
        file += "\"Byte" + std::to_string(byte) + "\"=\"" +
                ExpectedEscape(static_cast<unsigned char>(byte)) + "\"\n";
    }
    WriteSettings(file);
    const ProfileStore store = Store();
    EXPECT_EQ(store.GetProfileString("Settings", "DefaultKey", "absent"), allBytes);
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(store.GetProfileString("Settings", "Byte" + std::to_string(byte), "absent"),
                  std::string(1, static_cast<char>(byte)))
            << "byte " << byte;
    }
    EXPECT_EQ(ReadSettings(), file) << "reading must not change the file";
}

struct EscapeCase {
    const char* what;
    std::string bytes;
    std::string escaped;
};
void PrintTo(const EscapeCase& c, std::ostream* out) {
    *out << c.what;
}

class Utf8Escape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Utf8Escape, ValidUtf8StandsAndEveryOtherByteIsEscaped) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(regformat::EscapeText(c.bytes), c.escaped) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Escape,
    ::testing::Values(EscapeCase{"two-byte letter", "caf\xc3\xa9", "caf\xc3\xa9"},
                      EscapeCase{"three-byte sign", "\xe2\x82\xac", "\xe2\x82\xac"},
                      EscapeCase{"four-byte emoji", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                      EscapeCase{"no-break space", "a\xc2\xa0z", "a\xc2\xa0z"},
                      EscapeCase{"lone continuation byte", "\x80", "\\x80"},
                      EscapeCase{"Latin-1 letter", "caf\xe9", "caf\\xe9"},
                      EscapeCase{"overlong two-byte form", "\xc0\xaf", "\\xc0\\xaf"},
                      EscapeCase{"overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
                      EscapeCase{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      EscapeCase{"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      EscapeCase{"cut-off sequence at the end", "\xe2\x82", "\\xe2\\x82"},
                      EscapeCase{"cut-off sequence before text", "\xe2\x82z", "\\xe2\\x82z"},
                      EscapeCase{"escape followed by a hex digit", std::string("\x01") + "f",
                                 "\\x01f"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Format, WrittenLinesHaveTheDocumentedForm) {
    EXPECT_EQ(regformat::FormatDwordLine("AutoPaste", 1), "\"AutoPaste\"=dword:00000001");
    EXPECT_EQ(regformat::FormatDwordLine("Wrap", 10), "\"Wrap\"=dword:0000000a");
    EXPECT_EQ(regformat::FormatDwordLine("Big", 0xdeadbeef), "\"Big\"=dword:deadbeef");
    EXPECT_EQ(regformat::FormatStringLine("DefaultKey", "One.\r\nTwo \"q\" \\ \t"),
              "\"DefaultKey\"=\"One.\\r\\nTwo \\\"q\\\" \\\\ \\t\"");
    EXPECT_EQ(regformat::FormatStringLine("Odd \"name\"", ""), "\"Odd \\\"name\\\"\"=\"\"");
}

TEST(Format, InternalStringWriterReadsBack) {
    regformat::Document document = regformat::Document::Parse("[Settings]\n");
    using namespace std::string_literals;
    const std::string text = "line one\r\nline two \xff\x00 end\0"s;
    document.SetString("Settings", "DefaultKey", text);
    const regformat::Document reread = regformat::Document::Parse(document.Serialize());
    const std::optional<regformat::Value> value = reread.Find("settings", "defaultkey");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, regformat::ValueType::String);
    EXPECT_EQ(value->data, text);
}

} // namespace
