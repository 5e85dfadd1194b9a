#pragma once

#include <string>

// The key a command uses when no --key-file is given: the key the program starts up with.
std::string StartupKey();
