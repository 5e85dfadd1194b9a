#include "cli/io.h"

#include "common/controls_shown.h"
#include "platform/keyring/keyring.h"
#include "platform/store/posix_io.h"
#include "seal/age.h"
#include "seal/crypto.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cli {

[[noreturn]] void Fail(int exitCode, std::string message) {
    throw Failure{exitCode, std::move(message)};
}

void Say(int errFd, std::string_view message) {
    layer::store::WriteAll(errFd, "hushpad-cli: " + WithControlsShown(message) + "\n");
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

void WriteOutput(const Streams& streams, std::string_view bytes) {
    if (const int error = layer::store::WriteAll(streams.out, bytes); error != 0) {
        Fail(EXIT_IO_ERROR, "cannot write to standard output: " + SystemReason(error));
    }
}

// Closing a duplicate asks the file system, and leaves the caller its own descriptor.
void FinishOutput(const Streams& streams) {
    const int duplicate = dup(streams.out);
    if (duplicate >= 0 && close(duplicate) != 0) {
        Fail(EXIT_IO_ERROR, "cannot write to standard output: " + SystemReason(errno));
    }
}

void WriteAndWipe(const Streams& streams, std::string& bytes) {
    WriteOutput(streams, bytes);
    seal::crypto::Cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

std::string_view ReadBlock(const Streams& streams, std::vector<char>& buffer) {
    const ssize_t got = layer::store::ReadSome(streams.in, buffer.data(), buffer.size());
    if (got < 0) {
        Fail(EXIT_IO_ERROR, "cannot read standard input: " + SystemReason(errno));
    }
    return {buffer.data(), static_cast<std::size_t>(got)};
}

void SealStream(const Streams& streams, seal::Sealer& sealer) {
    std::vector<char> buffer(BLOCK_SIZE);
    std::string out;
    for (;;) {
        const std::string_view block = ReadBlock(streams, buffer);
        if (block.empty()) {
            break;
        }
        sealer.Write(block, out);
        WriteAndWipe(streams, out);
    }
    sealer.Finish(out);
    WriteAndWipe(streams, out);
    seal::crypto::Cleanse(buffer.data(), buffer.size());
    FinishOutput(streams);
}

WipedString ReadNamedFile(const std::string& path, std::string_view what) {
    const auto cannotRead = [&path, what](int error) {
        Fail(EXIT_IO_ERROR,
             "cannot read " + std::string(what) + " '" + path + "': " + SystemReason(error));
    };
    const auto tooLarge = [&path, what] {
        Fail(EXIT_IO_ERROR, std::string(what) + " '" + path + "' is larger than " +
                                std::to_string(MAX_KEY_FILE_SIZE >> 20) + " MiB, the most a " +
                                std::string(what) + " may hold");
    };
    const layer::store::FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        cannotRead(errno);
    }
    // A regular file says its size up front; a device or pipe may never end, so no more than
    // one byte past the limit is ever read.
    struct stat info {};
    if (fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > MAX_KEY_FILE_SIZE) {
        tooLarge();
    }
    layer::store::ReadAllResult read = layer::store::ReadAll(file.Get(), MAX_KEY_FILE_SIZE);
    // Wiped when it goes, also when it is refused.
    WipedString bytes(std::move(read.bytes));
    if (read.error != 0) {
        cannotRead(read.error);
    }
    if (read.tooLarge) {
        tooLarge();
    }
    return bytes;
}

void SayWaitingForKeyring(const Streams& streams) {
    Say(streams.err, "waiting for the desktop keyring to be unlocked (answer its prompt; at most " +
                         std::to_string(layer::keyring::ANSWER_DEADLINE_SECONDS / 60) +
                         " minutes)");
}

} // namespace cli
