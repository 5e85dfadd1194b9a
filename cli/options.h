// hushpad-cli's commands and options, each once: the parser reads them, and so does the build's
// generator of shell completions, so what a shell offers is what the program takes.
#pragma once

#include <string>
#include <string_view>

namespace cli {

enum class Command { Encrypt, Decrypt, Keygen, PublicKey, Passphrase };

// A set of commands, one bit each.
using CommandSet = unsigned;
constexpr CommandSet Only(Command command) {
    return 1U << static_cast<unsigned>(command);
}
inline constexpr CommandSet TRANSFORMS = Only(Command::Encrypt) | Only(Command::Decrypt);

struct CommandInfo {
    Command command;
    std::string_view name;
    std::string_view summary;
};

inline constexpr CommandInfo COMMANDS[] = {
    {Command::Encrypt, "encrypt", "scramble standard input, or seal it in the age format"},
    {Command::Decrypt, "decrypt", "unscramble standard input, or open it where it is sealed"},
    {Command::Keygen, "keygen", "write a new age identity"},
    {Command::PublicKey, "public-key", "print the public key of the identity kept in the keyring"},
    {Command::Passphrase, "passphrase", "print a new passphrase of random words"},
};

enum class OptionId { Age, KeyFile, To, ToFile, Identity, Output, Words, Help, Version };

// What an option takes as the argument after it.
enum class Value { None, File, PublicKey, Number };

struct OptionInfo {
    OptionId id;
    std::string_view name;  // as messages name it
    std::string_view alias; // another spelling, or none
    Value value;
    // The commands it belongs to; none for the options that stand anywhere (--help).
    CommandSet commands;
    // Given again, it adds another; an option with an argument that is not repeatable may be
    // given once.
    bool repeatable;
    std::string_view summary;
};

// In the order in which a command is checked for options of others, the first found named.
inline constexpr OptionInfo OPTIONS[] = {
    {OptionId::Age, "--age", "", Value::None, TRANSFORMS, false,
     "seal in the age format, or take only sealed input"},
    {OptionId::KeyFile, "--key-file", "", Value::File, TRANSFORMS, false,
     "take the key from this file"},
    {OptionId::To, "--to", "", Value::PublicKey, Only(Command::Encrypt), true,
     "seal to this public key"},
    {OptionId::ToFile, "--to-file", "", Value::File, Only(Command::Encrypt), true,
     "seal to every public key in this file"},
    {OptionId::Identity, "--identity", "", Value::File, Only(Command::Decrypt), true,
     "open with the identities in this file"},
    {OptionId::Output, "-o", "--output", Value::File, Only(Command::Keygen), false,
     "write the identity to this new file"},
    {OptionId::Words, "--words", "", Value::Number, Only(Command::Passphrase), false,
     "the number of words"},
    {OptionId::Help, "--help", "-h", Value::None, 0, false, "show the help and exit"},
    {OptionId::Version, "--version", "", Value::None, 0, false, "show the version and exit"},
};

inline const CommandInfo* FindCommand(std::string_view name) {
    for (const CommandInfo& command : COMMANDS) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

inline const OptionInfo* FindOption(std::string_view spelling) {
    for (const OptionInfo& option : OPTIONS) {
        if (option.name == spelling || (!option.alias.empty() && option.alias == spelling))
            return &option;
    }
    return nullptr;
}

inline std::string_view NameOf(Command command) {
    for (const CommandInfo& info : COMMANDS) {
        if (info.command == command)
            return info.name;
    }
    return {};
}

// "encrypt and decrypt": the commands of a set, for a person.
inline std::string NamesOf(CommandSet commands) {
    std::string names;
    int left = 0;
    for (const CommandInfo& info : COMMANDS)
        left += (commands & Only(info.command)) != 0;
    for (const CommandInfo& info : COMMANDS) {
        if ((commands & Only(info.command)) == 0)
            continue;
        names += info.name;
        --left;
        names += left > 1 ? ", " : left == 1 ? " and " : "";
    }
    return names;
}

} // namespace cli
