#include "cli/io.h"

#include "common/controls_shown.h"
#include "common/translation.h"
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
        Fail(EXIT_IO_ERROR,
             Format(Tr("cannot write to standard output: %s"), SystemReason(error).c_str()));
    }
}

// Closing a duplicate asks the file system, and leaves the caller its own descriptor.
void FinishOutput(const Streams& streams) {
    const int duplicate = dup(streams.out);
    if (duplicate >= 0 && close(duplicate) != 0) {
        Fail(EXIT_IO_ERROR,
             Format(Tr("cannot write to standard output: %s"), SystemReason(errno).c_str()));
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
        Fail(EXIT_IO_ERROR,
             Format(Tr("cannot read standard input: %s"), SystemReason(errno).c_str()));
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

WipedString ReadNamedFile(const std::string& path, FileKind kind) {
    const auto cannotRead = [&path, kind](int error) {
        // TRANSLATORS: %s is the file's name, %s the system's reason.
        const char* format = kind == FileKind::Key ? Tr("cannot read key file '%s': %s")
                             : kind == FileKind::Recipients
                                 ? Tr("cannot read recipients file '%s': %s")
                                 : Tr("cannot read identity file '%s': %s");
        Fail(EXIT_IO_ERROR, Format(format, path.c_str(), SystemReason(error).c_str()));
    };
    const auto tooLarge = [&path, kind] {
        const char* format = nullptr;
        switch (kind) {
        case FileKind::Key:
            // TRANSLATORS: %s is the file's name, %d its largest size in MiB.
            format = Tr("key file '%s' is larger than %d MiB, the most a key file may hold");
            break;
        case FileKind::Recipients:
            // TRANSLATORS: %s is the file's name, %d its largest size in MiB.
            format = Tr("recipients file '%s' is larger than %d MiB, the most a recipients file "
                        "may hold");
            break;
        case FileKind::Identity:
            // TRANSLATORS: %s is the file's name, %d its largest size in MiB.
            format = Tr("identity file '%s' is larger than %d MiB, the most an identity file "
                        "may hold");
            break;
        }
        Fail(EXIT_IO_ERROR,
             Format(format, path.c_str(), static_cast<int>(MAX_KEY_FILE_SIZE >> 20)));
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
    const int minutes = layer::keyring::ANSWER_DEADLINE_SECONDS / 60;
    Say(streams.err, Format(TrPlural("waiting for the desktop keyring to be unlocked (answer its "
                                     "prompt; at most %d minute)",
                                     "waiting for the desktop keyring to be unlocked (answer its "
                                     "prompt; at most %d minutes)",
                                     static_cast<unsigned long>(minutes)),
                            minutes));
}

} // namespace cli
