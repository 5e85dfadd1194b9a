#include "app/command_line.h"

#include "common/controls_shown.h"
#include "common/translation.h"

namespace {

constexpr char USAGE[] =
    // TRANSLATORS: the line after an error; the options stay as they are.
    N_("usage: hushpad [--encrypt | --decrypt | --show | --quit | --help | --version]");

constexpr char HELP[] =
    // TRANSLATORS: hushpad --help. The options stay as they are; keep each line within 80
    // characters and the descriptions in their column.
    N_("Usage: hushpad [--encrypt | --decrypt | --show | --quit]\n"
       "\n"
       "Scrambles and unscrambles text on its way through the clipboard. One Hushpad runs\n"
       "in a desktop session; a second start hands its command to the running one and ends.\n"
       "\n"
       "  (none)     start Hushpad, or show and raise the running one's window\n"
       "  --encrypt  in the running Hushpad, Encrypt from the tray menu: scramble the text\n"
       "             box and put the result on the clipboard (starts Hushpad if none runs)\n"
       "  --decrypt  the same with Decrypt\n"
       "  --show     the same as a start without options\n"
       "  --quit     end the running Hushpad, as its tray menu's Exit does\n"
       "  --help     show this help and exit\n"
       "  --version  show the version and exit\n"
       "\n"
       "Two ways to protect text. The classic scramble, the default, keeps casual readers\n"
       "out and nothing more: it keeps the text's length and layout, and a few messages\n"
       "under one key, or one known plain text, give them all and the key away. With\n"
       "\"Seal with the key as a passphrase (age format)\" ticked in Change Key, Encrypt\n"
       "seals in the age format instead: unreadable without the key, any change found, and\n"
       "`age -d` opens it too. Decrypt opens a sealed block whatever the setting.\n"
       "\n"
       "Exit status:\n"
       "  0  done, or handed to the running Hushpad\n"
       "  1  no display; or the running Hushpad could not be reached or refused the\n"
       "     command (while one of its dialogs is open)\n"
       "  2  unknown option or argument\n");

// What the user gave, as it goes into a one-line message: control characters (a line break, a
// terminal escape) are shown as \xNN.
std::string Quoted(std::string_view argument) {
    return "'" + WithControlsShown(argument) + "'";
}

CommandLine Problem(std::string problem) {
    return {StartRequest::Usage, {}, std::move(problem)};
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    std::string_view actionOption;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const ProgramOption* option = nullptr;
        for (const ProgramOption& candidate : PROGRAM_OPTIONS) {
            if (argument == candidate.name ||
                (!candidate.alias.empty() && argument == candidate.alias))
                option = &candidate;
        }
        if (option && option->request != StartRequest::Run)
            return {option->request, {}, {}};
        if (option) {
            if (!actionOption.empty() && actionOption != option->name)
                // TRANSLATORS: %s and %s are options, --encrypt and --quit.
                return Problem(Format(Tr("%s and %s cannot go together"),
                                      std::string(actionOption).c_str(),
                                      std::string(option->name).c_str()));
            actionOption = option->name;
            commandLine.action = option->action;
        } else if (argument.starts_with("-")) {
            return Problem(Format(Tr("unknown option %s"), Quoted(argument).c_str()));
        } else {
            return Problem(Format(Tr("unexpected argument %s (Hushpad opens no files)"),
                                  Quoted(argument).c_str()));
        }
    }
    return commandLine;
}

std::string_view UsageLine() {
    return Tr(USAGE);
}

std::string_view HelpText() {
    return Tr(HELP);
}

std::string VersionText() {
    return "hushpad " HUSHPAD_VERSION "\n";
}
