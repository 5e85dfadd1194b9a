/*
 * Turns the age keys a person names into lists to seal to or open with, reads the identity kept in
 * the desktop keyring, and makes new identities. Key text comes in through ReadNamedFile or the
 * keyring, is parsed by the seal library, and is then returned as parsed keys or written to the
 * streams. Whatever cannot be used ends the run through Fail, which throws, so a caller gets a
 * complete result or none. The functions share no state; the keyring and the files are what lasts
 * between them.
 */
#include "cli/people.h"

#include "platform/keyring/keyring.h"
#include "platform/store/posix_io.h"
#include "seal/age.h"
#include "seal/crypto.h"
#include "seal/key_files.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

// Keeps the order in which keys were first given; a repeat, by the recipient's own ==, is dropped
// without a message.
void AddOnce(std::vector<seal::Recipient>& recipients, seal::Recipient recipient) {
    if (std::find(recipients.begin(), recipients.end(), recipient) == recipients.end())
        recipients.push_back(std::move(recipient));
}

// Where to make a new identity when Hushpad keeps none: its window, or this filter.
constexpr char MAKE_ONE[] = "make one in Hushpad (Key..., then Recipients..., then Create), or "
                            "import your own there";

} // namespace

// Keys given directly come first, then those of each file in turn. With nothing given the list is
// empty and nothing fails here, so the caller must decide what that means.
std::vector<seal::Recipient> RecipientsOf(const std::vector<std::string>& given,
                                          const std::vector<std::string>& files) {
    std::vector<seal::Recipient> recipients;
    for (const std::string& line : given) {
        seal::RecipientParse parse = seal::ParseRecipient(line);
        if (!parse.recipient) {
            Fail(EXIT_NO_VALID_KEY,
                 "--to '" + line + "' is not a public key to seal to: " + parse.problem);
        }
        AddOnce(recipients, std::move(*parse.recipient));
    }
    for (const std::string& path : files) {
        const std::vector<seal::RecipientsLine> lines =
            seal::ParseRecipientsFile(ReadNamedFile(path, "recipients file").View());
        // Counts the keys seen, not those added: a file whose only key was already given by --to
        // adds nothing, yet still counts as holding one.
        std::size_t found = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == seal::LineKind::NotUnderstood) {
                Fail(EXIT_NO_VALID_KEY,
                     "the recipients file '" + path + "', line " + std::to_string(i + 1) +
                         ", is not a public key to seal to: " + lines[i].problem);
            }
            if (lines[i].kind == seal::LineKind::Recipient) {
                AddOnce(recipients, lines[i].recipient);
                ++found;
            }
        }
        if (found == 0) {
            Fail(EXIT_NO_VALID_KEY, "the recipients file '" + path + "' holds no public key");
        }
    }
    return recipients;
}

// Unlike recipients, identities are not checked for repeats. Each file's text is wiped at the end
// of its turn, before the next file is read.
std::vector<seal::Identity> IdentitiesIn(const std::vector<std::string>& files) {
    std::vector<seal::Identity> identities;
    for (const std::string& path : files) {
        const WipedString text = ReadNamedFile(path, "identity file");
        seal::IdentityFile file = seal::ParseIdentityFile(text.View());
        if (!file.problem.empty()) {
            Fail(EXIT_NO_VALID_KEY,
                 "the identity file '" + path + "' cannot be used: " + file.problem);
        }
        for (seal::Identity& identity : file.identities)
            identities.push_back(std::move(identity));
    }
    return identities;
}

// otherWay is added as it stands to the first two messages, so it must bring its own separator. A
// keyring that could not be read (done is false) is told apart from one that holds no identity
// (found is false).
seal::Identity KeptIdentity(const Streams& streams, std::string_view otherWay) {
    const layer::keyring::IdentityAnswer kept =
        layer::keyring::ReadIdentity([&streams] { SayWaitingForKeyring(streams); });
    if (!kept.done) {
        Fail(EXIT_NO_VALID_KEY,
             "your identity could not be read from the desktop keyring: " + kept.reason +
                 "; unlock the keyring and run again" + std::string(otherWay));
    }
    if (!kept.found) {
        Fail(EXIT_NO_VALID_KEY, std::string("no identity is kept in the desktop keyring; ") +
                                    MAKE_ONE + std::string(otherWay));
    }
    seal::IdentityParse parse = seal::ParseIdentity(kept.identity.View());
    if (!parse.identity) {
        Fail(EXIT_NO_VALID_KEY,
             "the identity kept in the desktop keyring is not an age secret key: " + parse.problem);
    }
    // The move is needed: a part of a local is not moved by a plain return, which would copy the
    // secret.
    return std::move(*parse.identity);
}

void WriteNewIdentity(const Streams& streams, const std::optional<std::string>& file) {
    const seal::Identity identity = seal::Identity::Generate();
    const seal::crypto::SecretBytes text = seal::KeygenText(identity, std::time(nullptr));
    const std::string publicKey = "Public key: " + seal::FormatRecipient(identity.PublicKey());
    if (!file) {
        struct stat info {};
        // Shown on a terminal, the text says its public key itself; anywhere else it is also
        // told, so that it can be sent on.
        if (isatty(streams.out) == 0) {
            // Mode 0644 has the bit for others (0004) and is warned of, 0600 is not. It is only a
            // warning: the key is still written.
            if (fstat(streams.out, &info) == 0 && S_ISREG(info.st_mode) &&
                (info.st_mode & S_IROTH) != 0) {
                Say(streams.err, "warning: writing a secret key to a file anyone may read");
            }
            layer::store::WriteAll(streams.err, publicKey + "\n");
        }
        WriteOutput(streams, text.View());
        FinishOutput(streams);
        return;
    }
    // O_EXCL: never over a file that is there, nor through a symbolic link put in its place.
    layer::store::FileDescriptor out(
        open(file->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        // Saved first, because building the message may change errno.
        const int error = errno;
        Fail(EXIT_IO_ERROR, error == EEXIST ? "'" + *file +
                                                  "' is there already: keygen does not write over "
                                                  "it; give a new file name"
                                            : "cannot write identity file '" + *file +
                                                  "': " + SystemReason(error));
    }
    // The first error is the one kept, and each later step runs only while there is none. A full
    // disk may show only at fsync or close, so the public key is told after both have succeeded.
    int error = layer::store::WriteAll(out.Get(), text.View());
    if (error == 0 && fsync(out.Get()) != 0)
        error = errno;
    if (error == 0 && !out.Close())
        error = errno;
    if (error != 0) {
        // Half a key file is no key file; this one was made here.
        unlink(file->c_str());
        Fail(EXIT_IO_ERROR, "cannot write identity file '" + *file + "': " + SystemReason(error));
    }
    layer::store::WriteAll(streams.err, publicKey + "\n");
}

void PrintKeptPublicKey(const Streams& streams) {
    const seal::Identity identity = KeptIdentity(streams);
    WriteOutput(streams, seal::FormatRecipient(identity.PublicKey()) + "\n");
    FinishOutput(streams);
}

// Armored is the text form of age, so the output can be pasted into a message. SealStream also
// finishes the sealer and checks the output.
void SealInputTo(const Streams& streams, const std::vector<seal::Recipient>& recipients) {
    seal::Sealer sealer(recipients, seal::Form::Armored);
    SealStream(streams, sealer);
}

} // namespace cli
