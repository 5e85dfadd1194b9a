// The program's options: the command for the running instance, --help and --version, and
// what makes no sense, with the reason a user reads.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ParseCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    StartRequest request;
    std::string action;  // for Run
    std::string problem; // for Usage
};

const ParseCase PARSE_CASES[] = {
    {"Nothing", {}, StartRequest::Run, "", ""},
    {"Encrypt", {"--encrypt"}, StartRequest::Run, "encrypt", ""},
    {"Decrypt", {"--decrypt"}, StartRequest::Run, "decrypt", ""},
    {"Show", {"--show"}, StartRequest::Run, "show", ""},
    {"Quit", {"--quit"}, StartRequest::Run, "quit", ""},
    {"SameCommandTwice", {"--encrypt", "--encrypt"}, StartRequest::Run, "encrypt", ""},
    {"Help", {"--help"}, StartRequest::Help, "", ""},
    {"ShortHelp", {"-h"}, StartRequest::Help, "", ""},
    {"HelpAfterCommand", {"--encrypt", "--help"}, StartRequest::Help, "", ""},
    {"Version", {"--version"}, StartRequest::Version, "", ""},
    {"UnknownOption", {"--bogus"}, StartRequest::Usage, "", "unknown option '--bogus'"},
    {"ToolkitOption", {"-style", "windows"}, StartRequest::Usage, "", "unknown option '-style'"},
    {"OptionWithValue",
     {"--encrypt=now"},
     StartRequest::Usage,
     "",
     "unknown option '--encrypt=now'"},
    {"File",
     {"notes.txt"},
     StartRequest::Usage,
     "",
     "unexpected argument 'notes.txt' (Hushpad opens no files)"},
    {"TwoCommands",
     {"--decrypt", "--quit"},
     StartRequest::Usage,
     "",
     "--decrypt and --quit cannot go together"},
    {"ControlCharactersShown",
     {"--a\nb\x1b"},
     StartRequest::Usage,
     "",
     "unknown option '--a\\x0ab\\x1b'"},
    {"ErrorBeforeHelp", {"--bogus", "--help"}, StartRequest::Usage, "", "unknown option '--bogus'"},
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, GivesRequestActionAndProblem) {
    const ParseCase& c = GetParam();
    std::vector<const char*> argv{"hushpad"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine commandLine = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(commandLine.request, c.request);
    EXPECT_EQ(commandLine.action, c.action);
    EXPECT_EQ(commandLine.problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ParseCommandLineTest, testing::ValuesIn(PARSE_CASES),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             return std::string(info.param.name);
                         });

// The shell completions offer the table's options: help and usage explain each of them.
TEST(HelpText, ExplainsEveryOptionTheUsageNames) {
    const std::string help(HelpText());
    for (const ProgramOption& option : PROGRAM_OPTIONS) {
        EXPECT_NE(help.find(option.name), std::string::npos) << option.name;
        EXPECT_NE(UsageLine().find(option.name), std::string_view::npos) << option.name;
    }
}

} // namespace
