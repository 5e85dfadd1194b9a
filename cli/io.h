// What hushpad-cli's commands share: its three descriptors, the one way a run ends early (an
// exit status and one line on the error stream), and reading and writing whole byte runs.
#pragma once

#include "common/wiped_string.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace seal {
class Sealer;
}

namespace cli {

enum ExitCode : int {
    EXIT_DONE = 0,
    EXIT_IO_ERROR = 1,
    EXIT_USAGE = 2,
    EXIT_NO_VALID_KEY = 3,
    EXIT_NOT_OPENED = 4,
};

struct Streams {
    int in;
    int out;
    int err;
};

// What ends a run early: RunCli reports it on the error stream and returns its code.
struct Failure {
    int exitCode;
    std::string message;
};

[[noreturn]] void Fail(int exitCode, std::string message);

// One line on the error stream. A message quotes what the user gave (an argument, a path),
// which may hold line breaks or terminal controls: those are shown as \xNN.
void Say(int errFd, std::string_view message);

std::string SystemReason(int error);

// The size of a full pipe, and of the blocks the kernel copies fastest from the page cache
// here: 128 KB and more took over twice as long on a large file.
inline constexpr std::size_t BLOCK_SIZE = 64 * 1024;

// Far more than any key or key file needs, and little enough to hold in memory. The help text
// and the README name it.
inline constexpr std::size_t MAX_KEY_FILE_SIZE = 64 << 20;

void WriteOutput(const Streams& streams, std::string_view bytes);
// Some file systems report a failed write only when a descriptor of the file is closed.
void FinishOutput(const Streams& streams);
// The output so far goes out, and its buffer is wiped: it may hold plaintext or a secret.
void WriteAndWipe(const Streams& streams, std::string& bytes);
// The next block of standard input into buffer; empty at the end.
std::string_view ReadBlock(const Streams& streams, std::vector<char>& buffer);

// All of standard input through sealer onto standard output, as it comes: each block's output
// goes out and is wiped, and the input's buffer with it.
void SealStream(const Streams& streams, seal::Sealer& sealer);

// A file named on the command line, whole, every byte as stored, in a string that wipes it (a key
// file, an identity file); `what` names it in the message (exit status 1) when it cannot be read
// or holds more than MAX_KEY_FILE_SIZE: "key file".
WipedString ReadNamedFile(const std::string& path, std::string_view what);

// Said once when the desktop keyring must be unlocked first: its prompt may wait on the person
// for minutes.
void SayWaitingForKeyring(const Streams& streams);

} // namespace cli
