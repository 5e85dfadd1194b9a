// hushpad-cli as a call: the program's whole work on the descriptors given, so that it can run
// in-process (under a fuzzer, for one) as well as from main.
#pragma once

// Runs the command line argv (argv[0] is the program's name) with inFd as standard input,
// outFd as standard output and errFd for its one-line messages, and returns the exit status.
// It never exits the process, closes none of the three descriptors and keeps nothing from one
// call to the next. Without --key-file it reads the DefaultKey setting below $XDG_CONFIG_HOME
// (an absolute path) or else ~/.config, and creates nothing there. What a write to a closed
// pipe does is the caller's choice of SIGPIPE handling; main ignores the signal.
int RunCli(int argc, char** argv, int inFd, int outFd, int errFd);
