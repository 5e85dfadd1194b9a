// Writes the shell completions of hushpad and hushpad-cli for bash, zsh and fish, from the tables
// of options the two programs' parsers read, so that a shell offers what the programs take.
//
//   generate_completions OUT_DIR
//
// makes OUT_DIR/bash/{hushpad,hushpad-cli}, OUT_DIR/zsh/{_hushpad,_hushpad-cli} and
// OUT_DIR/fish/{hushpad,hushpad-cli}.fish.
#include "app/command_line.h"
#include "cli/options.h"
#include "strength/passphrase.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What follows an option, as far as completing it goes.
enum class Argument { None, File, Text, Number };

struct Choice {
    std::string name;
    std::string summary;
};

struct Option {
    std::vector<std::string> spellings; // the name first
    Argument argument;
    std::string argumentName; // what a Text argument is, for a shell that says so
    unsigned commands;        // bits of Program::commands; 0: with any command, or none
    std::string summary;
};

// A program as its completion sees it: commands (none for hushpad) and options.
struct Program {
    std::string name;
    std::vector<Choice> commands;
    std::vector<Option> options;
};

Program Hushpad() {
    Program program{"hushpad", {}, {}};
    for (const ProgramOption& option : PROGRAM_OPTIONS) {
        Option entry{
            {std::string(option.name)}, Argument::None, "", 0, std::string(option.summary)};
        if (!option.alias.empty())
            entry.spellings.emplace_back(option.alias);
        program.options.push_back(entry);
    }
    return program;
}

Program HushpadCli() {
    Program program{"hushpad-cli", {}, {}};
    for (const cli::CommandInfo& command : cli::COMMANDS)
        program.commands.push_back({std::string(command.name), std::string(command.summary)});
    for (const cli::OptionInfo& option : cli::OPTIONS) {
        Option entry{
            {std::string(option.name)}, Argument::None, "", 0, std::string(option.summary)};
        if (!option.alias.empty())
            entry.spellings.emplace_back(option.alias);
        switch (option.value) {
        case cli::Value::None:
            break;
        case cli::Value::File:
            entry.argument = Argument::File;
            break;
        case cli::Value::PublicKey:
            entry.argument = Argument::Text;
            entry.argumentName = "public key";
            break;
        case cli::Value::Number:
            entry.argument = Argument::Number;
            break;
        }
        // The table's commands are in the order of cli::COMMANDS, as Program::commands is.
        for (std::size_t i = 0; i < std::size(cli::COMMANDS); ++i) {
            if (option.commands & cli::Only(cli::COMMANDS[i].command))
                entry.commands |= 1U << i;
        }
        program.options.push_back(entry);
    }
    return program;
}

// The only numbers an option takes: the passphrase's words.
std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    for (int n = strength::MIN_PASSPHRASE_WORDS; n <= strength::MAX_PASSPHRASE_WORDS; ++n)
        numbers.push_back(std::to_string(n));
    return numbers;
}

// 'text' for bash and zsh, whatever it holds.
std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// 'text' for fish, which escapes within single quotes.
std::string FishQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string Joined(const std::vector<std::string>& words, std::string_view between) {
    std::string joined;
    for (const std::string& word : words) {
        if (!joined.empty())
            joined += between;
        joined += word;
    }
    return joined;
}

bool FitsCommand(const Option& option, std::size_t command) {
    return option.commands == 0 || (option.commands & (1U << command)) != 0;
}

// Every spelling of the options that stand with the command (or, for SIZE_MAX, with any).
std::vector<std::string> SpellingsFor(const Program& program, std::size_t command) {
    std::vector<std::string> spellings;
    for (const Option& option : program.options) {
        if (command == SIZE_MAX || FitsCommand(option, command))
            spellings.insert(spellings.end(), option.spellings.begin(), option.spellings.end());
    }
    return spellings;
}

// The spellings of the options with an argument of this kind.
std::vector<std::string> TakingArgument(const Program& program, Argument argument) {
    std::vector<std::string> spellings;
    for (const Option& option : program.options) {
        if (option.argument == argument)
            spellings.insert(spellings.end(), option.spellings.begin(), option.spellings.end());
    }
    return spellings;
}

std::vector<std::string> TakingAnyArgument(const Program& program) {
    std::vector<std::string> spellings;
    for (const Argument argument : {Argument::File, Argument::Text, Argument::Number}) {
        const std::vector<std::string> some = TakingArgument(program, argument);
        spellings.insert(spellings.end(), some.begin(), some.end());
    }
    return spellings;
}

std::vector<std::string> CommandNames(const Program& program) {
    std::vector<std::string> names;
    for (const Choice& command : program.commands)
        names.push_back(command.name);
    return names;
}

std::string Header(const Program& program, std::string_view shell, std::string_view comment) {
    return std::string(comment) + " " + std::string(shell) + " completion for " + program.name +
           ", written by the build from the table of options its parser reads.\n";
}

// ---- bash ------------------------------------------------------------------------------------

std::string Bash(const Program& program) {
    std::string function = "_" + program.name;
    for (char& c : function)
        c = c == '-' ? '_' : c;
    std::ostringstream out;
    out << Header(program, "bash", "#");
    out << function << "() {\n";
    out << "    local cur=${COMP_WORDS[COMP_CWORD]} words\n";
    out << "    COMPREPLY=()\n";
    const std::vector<std::string> withArgument = TakingAnyArgument(program);
    if (!program.commands.empty())
        out << "    local command= i\n";
    if (!withArgument.empty()) {
        out << "    local prev=\n";
        out << "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n";
    }
    if (!program.commands.empty()) {
        out << "    # The command given so far; the arguments of options are stepped over.\n";
        out << "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
        out << "        case ${COMP_WORDS[i]} in\n";
        if (!withArgument.empty())
            out << "        " << Joined(withArgument, " | ") << ") ((i++)) ;;\n";
        out << "        " << Joined(CommandNames(program), " | ")
            << ") [[ $command ]] || command=${COMP_WORDS[i]} ;;\n";
        out << "        esac\n";
        out << "    done\n";
    }
    if (!withArgument.empty()) {
        out << "    case $prev in\n";
        if (const auto files = TakingArgument(program, Argument::File); !files.empty()) {
            out << "    " << Joined(files, " | ") << ")\n";
            out << "        if declare -F _filedir >/dev/null; then\n";
            out << "            _filedir\n";
            out << "        else\n";
            out << "            compopt -o filenames 2>/dev/null\n";
            out << "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n";
            out << "        fi\n";
            out << "        return ;;\n";
        }
        if (const auto texts = TakingArgument(program, Argument::Text); !texts.empty()) {
            out << "    " << Joined(texts, " | ") << ")\n";
            out << "        COMPREPLY=()\n";
            out << "        return ;;\n";
        }
        if (const auto numbers = TakingArgument(program, Argument::Number); !numbers.empty()) {
            out << "    " << Joined(numbers, " | ") << ")\n";
            out << "        mapfile -t COMPREPLY < <(compgen -W "
                << ShellQuoted(Joined(Numbers(), " ")) << " -- \"$cur\")\n";
            out << "        return ;;\n";
        }
        out << "    esac\n";
    }
    if (program.commands.empty()) {
        out << "    words=" << ShellQuoted(Joined(SpellingsFor(program, SIZE_MAX), " ")) << "\n";
    } else {
        out << "    case $command in\n";
        out << "    '')\n";
        out << "        if [[ $cur == -* ]]; then\n";
        out << "            words=" << ShellQuoted(Joined(SpellingsFor(program, SIZE_MAX), " "))
            << "\n";
        out << "        else\n";
        out << "            words=" << ShellQuoted(Joined(CommandNames(program), " ")) << "\n";
        out << "        fi ;;\n";
        for (std::size_t i = 0; i < program.commands.size(); ++i) {
            out << "    " << program.commands[i].name
                << ") words=" << ShellQuoted(Joined(SpellingsFor(program, i), " ")) << " ;;\n";
        }
        out << "    esac\n";
    }
    out << "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n";
    out << "}\n";
    out << "complete -F " << function << " " << program.name << "\n";
    return out.str();
}

// ---- zsh -------------------------------------------------------------------------------------

// name:summary, as _describe takes them; a colon in the name is escaped.
std::string Described(std::string_view name, std::string_view summary) {
    std::string entry;
    for (const char c : name) {
        if (c == ':')
            entry += '\\';
        entry += c;
    }
    return ShellQuoted(entry + ":" + std::string(summary));
}

std::string ZshOptionChoices(const Program& program, std::size_t command) {
    std::vector<std::string> entries;
    for (const Option& option : program.options) {
        if (command != SIZE_MAX && !FitsCommand(option, command))
            continue;
        for (const std::string& spelling : option.spellings)
            entries.push_back(Described(spelling, option.summary));
    }
    return "(" + Joined(entries, " ") + ")";
}

std::string Zsh(const Program& program) {
    const std::string function = "_" + program.name;
    std::ostringstream out;
    out << "#compdef " << program.name << "\n";
    out << Header(program, "zsh", "#");
    out << function << "() {\n";
    out << "    local -a choices\n";
    const std::vector<std::string> withArgument = TakingAnyArgument(program);
    if (!program.commands.empty())
        out << "    local command= i\n";
    if (!program.commands.empty()) {
        out << "    # The command given so far; the arguments of options are stepped over.\n";
        out << "    for ((i = 2; i < CURRENT; i++)); do\n";
        out << "        case ${words[i]} in\n";
        if (!withArgument.empty())
            out << "        (" << Joined(withArgument, "|") << ") ((i++)) ;;\n";
        out << "        (" << Joined(CommandNames(program), "|")
            << ") [[ -n $command ]] || command=${words[i]} ;;\n";
        out << "        esac\n";
        out << "    done\n";
    }
    if (!withArgument.empty()) {
        out << "    case ${words[CURRENT - 1]} in\n";
        if (const auto files = TakingArgument(program, Argument::File); !files.empty())
            out << "    (" << Joined(files, "|") << ") _files; return ;;\n";
        for (const Option& option : program.options) {
            if (option.argument == Argument::Text)
                out << "    (" << Joined(option.spellings, "|") << ") _message "
                    << ShellQuoted(option.argumentName) << "; return ;;\n";
        }
        if (const auto numbers = TakingArgument(program, Argument::Number); !numbers.empty())
            out << "    (" << Joined(numbers, "|") << ") compadd -- " << Joined(Numbers(), " ")
                << "; return ;;\n";
        out << "    esac\n";
    }
    if (program.commands.empty()) {
        out << "    choices=" << ZshOptionChoices(program, SIZE_MAX) << "\n";
    } else {
        out << "    if [[ -z $command && $PREFIX != -* ]]; then\n";
        std::vector<std::string> entries;
        for (const Choice& command : program.commands)
            entries.push_back(Described(command.name, command.summary));
        out << "        choices=(" << Joined(entries, " ") << ")\n";
        out << "        _describe -t commands command choices\n";
        out << "        return\n";
        out << "    fi\n";
        out << "    case $command in\n";
        out << "    ('') choices=" << ZshOptionChoices(program, SIZE_MAX) << " ;;\n";
        for (std::size_t i = 0; i < program.commands.size(); ++i)
            out << "    (" << program.commands[i].name
                << ") choices=" << ZshOptionChoices(program, i) << " ;;\n";
        out << "    esac\n";
    }
    out << "    _describe -t options option choices\n";
    out << "}\n";
    out << function << " \"$@\"\n";
    return out.str();
}

// ---- fish ------------------------------------------------------------------------------------

std::string Fish(const Program& program) {
    std::ostringstream out;
    out << Header(program, "fish", "#");
    const std::string complete = "complete -c " + program.name;
    // The programs take no file but as an option's argument.
    out << complete << " -f\n";
    for (const Choice& command : program.commands) {
        out << complete << " -n __fish_use_subcommand -a " << FishQuoted(command.name) << " -d "
            << FishQuoted(command.summary) << "\n";
    }
    for (const Option& option : program.options) {
        out << complete;
        if (option.commands != 0) {
            std::vector<std::string> names;
            for (std::size_t i = 0; i < program.commands.size(); ++i) {
                if (FitsCommand(option, i))
                    names.push_back(program.commands[i].name);
            }
            out << " -n "
                << FishQuoted("__fish_use_subcommand; or __fish_seen_subcommand_from " +
                              Joined(names, " "));
        }
        for (const std::string& spelling : option.spellings) {
            if (spelling.starts_with("--"))
                out << " -l " << spelling.substr(2);
            else
                out << " -s " << spelling.substr(1);
        }
        switch (option.argument) {
        case Argument::None:
            break;
        case Argument::File:
            out << " -r -F";
            break;
        case Argument::Text:
            out << " -x";
            break;
        case Argument::Number:
            out << " -x -a " << FishQuoted(Joined(Numbers(), " "));
            break;
        }
        out << " -d " << FishQuoted(option.summary) << "\n";
    }
    return out.str();
}

bool Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "generate_completions: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: generate_completions OUT_DIR\n", stderr);
        return 2;
    }
    const fs::path out = argv[1];
    bool written = true;
    for (const Program& program : {Hushpad(), HushpadCli()}) {
        written &= Write(out / "bash" / program.name, Bash(program));
        written &= Write(out / "zsh" / ("_" + program.name), Zsh(program));
        written &= Write(out / "fish" / (program.name + ".fish"), Fish(program));
    }
    return written ? 0 : 1;
}
