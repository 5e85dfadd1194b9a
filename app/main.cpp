#include "app/command_line.h"
#include "app/hushpad_app.h"
#include "common/translation.h"
#include "platform/app.h"
#include "res/resources.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Before anything is said: --help and the command line's problems are told in the user's
    // language too.
    StartTranslations();
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    switch (commandLine.request) {
    case StartRequest::Help:
        std::fputs(HelpText().data(), stdout);
        return 0;
    case StartRequest::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case StartRequest::Usage:
        std::fprintf(stderr, "hushpad: %s\n%s\n", commandLine.problem.c_str(), UsageLine().data());
        return EXIT_USAGE;
    case StartRequest::Run:
        break;
    }
    // --show is what a plain start does; --quit has nothing to end where none runs.
    theApp.m_startAction = commandLine.action == "show" ? std::string() : commandLine.action;
    theApp.m_startActionNeedsInstance = commandLine.action == "quit";
    AfxSetResourceTable(HushpadResources());
    return AfxWinMain(argc, argv);
}
