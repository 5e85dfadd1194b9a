#pragma once

#include <optional>
#include <string>

struct StartupKeyResult {
    std::string key;
    // Set when the user's DefaultKey is there but could not be read, so the shipped key stands
    // in for it: what went wrong, for a person.
    std::optional<std::string> unreadable;
};

// The key a command uses when no --key-file is given: the key the program starts up with.
// Reading it creates nothing.
StartupKeyResult StartupKey();
