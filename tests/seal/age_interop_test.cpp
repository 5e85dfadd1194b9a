// The format against the real age (Debian's age 1.1.1), both ways: what this program seals,
// age opens, and what age seals, this program opens; and every rejection fixture age refuses too.
#include "age_peer.h"
#include "fixtures.h"
#include "seal/age.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace fs = std::filesystem;
using agepeer::ReadBytes;
using agepeer::RunAge;
using agepeer::WriteBytes;

class AgeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hushpad-age-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    fs::path m_folder;
};

struct InteropCase {
    const char* name;
    std::string plaintext;
    std::string key;
};

const std::string UTF8_KEY = "Schl\xc3\xbcssel \xe2\x9c\x93 \xd0\xba\xd0\xbb\xd1\x8e\xd1\x87";
// Bytes that are no UTF-8 at all: a Latin-1 "été".
const std::string LATIN1_KEY = "\xe9t\xe9 sans UTF-8";

const InteropCase INTEROP_CASES[] = {
    {"Empty", "", "plain ascii key"},
    {"OneByte", "x", UTF8_KEY},
    {"ChunkLessOne", fixtures::MessageLines(65535), LATIN1_KEY},
    {"Chunk", fixtures::MessageLines(65536), "plain ascii key"},
    {"ChunkAndOne", fixtures::MessageLines(65537), UTF8_KEY},
    {"OneMiB", fixtures::MessageLines(1 << 20), LATIN1_KEY},
    {"BinaryBytes", fixtures::SeededBytes(200000, 5), "tab\tinside"},
};

void PrintTo(const InteropCase& c, std::ostream* out) {
    *out << c.name;
}

class Interop : public AgeFolder, public ::testing::WithParamInterface<InteropCase> {};

TEST_P(Interop, AgeOpensWhatThisProgramSeals) {
    const InteropCase& c = GetParam();
    WriteBytes(m_folder / "sealed.age", seal::SealText(c.plaintext, c.key, "\n"));
    const agepeer::AgeResult age = RunAge(m_folder, c.key, {"-d", "-o", "opened", "sealed.age"});
    ASSERT_EQ(age.exitCode, 0) << age.transcript;
    EXPECT_EQ(ReadBytes(m_folder / "opened"), c.plaintext);
}

TEST_P(Interop, ThisProgramOpensWhatAgeSealsArmoredAndBinary) {
    const InteropCase& c = GetParam();
    WriteBytes(m_folder / "plain", c.plaintext);
    for (const bool armored : {true, false}) {
        std::vector<std::string> arguments = {"-p", "-o", "sealed.age", "plain"};
        if (armored)
            arguments.insert(arguments.begin() + 1, "-a");
        const agepeer::AgeResult age = RunAge(m_folder, c.key, arguments);
        ASSERT_EQ(age.exitCode, 0) << age.transcript;
        const std::string sealed = ReadBytes(m_folder / "sealed.age");
        EXPECT_EQ(seal::RecogniseInput(sealed),
                  armored ? seal::InputKind::Armored : seal::InputKind::Binary);
        const seal::OpenedText opened = seal::OpenText(sealed, c.key);
        ASSERT_TRUE(opened.opened) << opened.failure.detail;
        EXPECT_EQ(opened.plaintext, c.plaintext);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Interop, ::testing::ValuesIn(INTEROP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// age ends a typed passphrase at its first line feed and drops carriage returns, so a key
// with line breaks cannot be typed to it: the text holds the key whole, line breaks included.
TEST_F(AgeFolder, AKeyWithLineBreaksSealsWithThemAndOpensOnlyWithThem) {
    const std::string key = "first line\r\nsecond line";
    const std::string sealed = seal::SealText("text", key, "\n", fixtures::WORK_FACTOR);
    EXPECT_TRUE(seal::OpenText(sealed, key).opened);
    for (const std::string& near :
         {std::string("first line"), std::string("first line\n"),
          std::string("first line\nsecond line"), std::string("first linesecond line")})
        EXPECT_EQ(seal::OpenText(sealed, near).failure.problem, seal::Problem::WrongKey) << near;
    WriteBytes(m_folder / "sealed.age", sealed);
    EXPECT_NE(RunAge(m_folder, key, {"-d", "-o", "opened", "sealed.age"}).exitCode, 0);
}

class AgeRefuses : public AgeFolder, public ::testing::WithParamInterface<fixtures::Rejection> {};

TEST_P(AgeRefuses, EveryRejectionFixture) {
    const fixtures::Rejection& rejection = GetParam();
    WriteBytes(m_folder / "sealed.age", rejection.text());
    const agepeer::AgeResult age =
        RunAge(m_folder, rejection.passphrase, {"-d", "-o", "opened", "sealed.age"});
    EXPECT_NE(age.exitCode, 0) << age.transcript;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AgeRefuses, ::testing::ValuesIn(fixtures::Rejections()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgeFolder, AgeOpensTheUnalteredFixture) {
    WriteBytes(m_folder / "sealed.age", fixtures::Armored(fixtures::Recipe{}));
    const agepeer::AgeResult age =
        RunAge(m_folder, fixtures::PASSPHRASE, {"-d", "-o", "opened", "sealed.age"});
    ASSERT_EQ(age.exitCode, 0) << age.transcript;
    EXPECT_EQ(ReadBytes(m_folder / "opened"), "a message for fixtures");
}

} // namespace
