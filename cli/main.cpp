// hushpad-cli: scrambles or unscrambles standard input onto standard output.
#include "cli/cli.h"
#include "common/translation.h"

#include <csignal>

#include <unistd.h>

int main(int argc, char** argv) {
    // A closed output pipe must end in an error message and exit code 1, not a silent signal.
    std::signal(SIGPIPE, SIG_IGN);
    StartTranslations();
    return RunCli(argc, argv, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}
