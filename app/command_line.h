// The program's own options, read before the toolkit starts, so that --help and --version work
// without a display. Standard C++ only.
#pragma once

#include <string>
#include <string_view>

// What one start of the program is asked to do.
enum class StartRequest {
    Run,     // start, or hand the action to the session's running instance
    Help,    // print the help and end
    Version, // print the version and end
    Usage,   // the arguments make no sense: say why, print the usage, end with 2
};

struct CommandLine {
    StartRequest request = StartRequest::Run;
    // The action for the running instance: "" (show its window), "encrypt", "decrypt", "show"
    // or "quit"; the same names the desktop entry and ActivateAction use.
    std::string action;
    // For StartRequest::Usage: what was wrong, one line without the program's name.
    std::string problem;
};

// The options, each once: the parser reads them, and so does the build's generator of shell
// completions, so what a shell offers is what the program takes.
struct ProgramOption {
    std::string_view name;
    std::string_view alias; // another spelling, or none
    StartRequest request;
    // For StartRequest::Run: the action for the running instance.
    std::string_view action;
    std::string_view summary;
};

// The commands for the running instance first, in the order the help lists them.
inline constexpr ProgramOption PROGRAM_OPTIONS[] = {
    {"--encrypt", "", StartRequest::Run, "encrypt", "encrypt the clipboard in the running Hushpad"},
    {"--decrypt", "", StartRequest::Run, "decrypt", "decrypt the clipboard in the running Hushpad"},
    {"--show", "", StartRequest::Run, "show", "show the running Hushpad's window"},
    {"--quit", "", StartRequest::Run, "quit", "end the running Hushpad"},
    {"--help", "-h", StartRequest::Help, "", "show the help and exit"},
    {"--version", "", StartRequest::Version, "", "show the version and exit"},
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// One line: the options the program takes.
std::string_view UsageLine();

// The whole help text, ending in a line break.
std::string_view HelpText();

// "hushpad VERSION" and a line break.
std::string VersionText();

// Exit codes of a start that ends at once.
inline constexpr int EXIT_USAGE = 2;
