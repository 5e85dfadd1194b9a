// Sealing in the age v1 format (age-encryption.org/v1): with a passphrase (one scrypt
// recipient stanza), or to people, to their public keys (X25519, ssh-ed25519 and ssh-rsa
// stanzas, keys.h); the header MAC, the STREAM payload, and the ASCII armor. A sealed text
// opens with any age tool given the same passphrase or identity, and the other way round.
//
// Both directions stream: memory stays within a chunk or two whatever the size, and opening
// hands on only plaintext whose chunk has been verified.
//
// The one slow step, scrypt, is a call of its own (NewPassphraseKey, DerivePassphraseKey) that
// may run on another thread, and the work a text asks for can be read before it
// (ReadSealedHeader); everything else takes a moment.
#pragma once

#include "seal/armor.h"
#include "seal/crypto.h"
#include "seal/header.h"
#include "seal/keys.h"
#include "seal/scrypt.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace seal {

// log2 of scrypt's work factor: what age itself writes, about a second here.
inline constexpr int DEFAULT_WORK_FACTOR = 18;
// The most an opener accepts: 2^22 takes 4 GiB and tens of seconds, and a text asking for
// more would hold the machine for minutes.
inline constexpr int MAX_WORK_FACTOR = 22;

enum class Form { Binary, Armored };

// Why a text does not open. Each has its own answer for the user.
enum class Problem {
    WrongKey,          // the passphrase stanza does not open with this key
    Damaged,           // not in the format, or a MAC or a chunk does not verify
    UnknownStanza,     // sealed to public keys, and no identity was given to open it
    WorkFactorTooHigh, // the passphrase stanza asks for more work than MAX_WORK_FACTOR
    Unsupported,       // an age version other than v1
    NotForThisKey,     // sealed to public keys, none of them one of the identities given
};

// What a user is told: one sentence for each problem, for the window and the filter alike.
std::string_view ProblemText(Problem problem);

struct OpenFailure {
    Problem problem = Problem::Damaged;
    // What exactly, for a person: one short clause.
    std::string detail;
    // With WorkFactorTooHigh: what the text asked for.
    int workFactor = 0;
};

// The key of one passphrase stanza: scrypt of the passphrase with the stanza's salt, which takes
// about a second and 256 MiB at the default work factor. Made on any thread; to cancel, drop
// it. Moved, never copied: a sealer takes it, so that no salt seals two texts.
struct PassphraseKey {
    std::string salt;
    int workFactor = 0;
    crypto::Key32 wrapKey;

    PassphraseKey() = default;
    PassphraseKey(PassphraseKey&&) = default;
    PassphraseKey& operator=(PassphraseKey&&) = default;
    PassphraseKey(const PassphraseKey&) = delete;
    PassphraseKey& operator=(const PassphraseKey&) = delete;
};

// For sealing: with a fresh salt. Both throw crypto::Cancelled (scrypt.h) once stop is
// requested, with the memory the derivation took already given back.
PassphraseKey NewPassphraseKey(std::string_view passphrase, int workFactor = DEFAULT_WORK_FACTOR,
                               std::stop_token stop = {});
// For opening: with the salt and work factor the text's header holds (ReadSealedHeader).
PassphraseKey DerivePassphraseKey(std::string_view passphrase, std::string_view salt,
                                  int workFactor, std::stop_token stop = {});

// What deriving the key of a work factor costs: the memory exactly (scrypt's table, 128 * r * N
// bytes), and about how long, scaled from what the default work factor takes.
struct WorkCost {
    std::uint64_t memoryBytes = 0;
    double seconds = 0;
};
// The default work factor's time on the machines Hushpad was measured on; slower ones take longer.
inline constexpr double DEFAULT_WORK_SECONDS = 0.89;
WorkCost CostOfWorkFactor(int workFactor, double secondsAtDefault = DEFAULT_WORK_SECONDS);

// Seals one text.
class Sealer {
public:
    // With a passphrase: the constructor derives the key (the slow step).
    Sealer(std::string_view passphrase, Form form, int workFactor = DEFAULT_WORK_FACTOR,
           std::string_view lineBreak = "\n");
    // With a passphrase key derived beforehand (NewPassphraseKey).
    Sealer(PassphraseKey key, Form form, std::string_view lineBreak = "\n");
    // To people: one stanza each, in their order. Throws std::invalid_argument for none.
    Sealer(const std::vector<Recipient>& recipients, Form form, std::string_view lineBreak = "\n");
    ~Sealer();
    Sealer(const Sealer&) = delete;
    Sealer& operator=(const Sealer&) = delete;

    // Appends to out what is ready: the header first, then each chunk once it is known not
    // to be the last.
    void Write(std::string_view plaintext, std::string& out);
    void Finish(std::string& out);

private:
    Sealer(Form form, std::string_view lineBreak);
    void Begin(const std::vector<Stanza>& stanzas, const crypto::Key16& fileKey);
    void Emit(std::string_view bytes, std::string& out);
    void SealFullChunks(std::string& out);

    Form m_form;
    std::unique_ptr<ArmorWriter> m_armor;
    std::string m_header;
    crypto::Key32 m_payloadKey;
    std::string m_plain;
    std::uint64_t m_counter = 0;
};

// What may open a text: the user's identities for a text sealed to people, a passphrase (or
// its key, derived beforehand) for one sealed with a passphrase; whichever the header holds.
struct OpeningKeys {
    std::vector<Identity> identities;
    std::optional<crypto::SecretBytes> passphrase;
    // Taken instead of the passphrase when its salt and work factor are the text's.
    std::optional<PassphraseKey> passphraseKey;
    int maxWorkFactor = MAX_WORK_FACTOR;
};

// What a text's header asks for, read with no key and without the slow step.
struct SealedHeader {
    // False: failure says why, as opening it would.
    bool read = false;
    OpenFailure failure;
    // Sealed with a passphrase (then the header's only stanza): its salt and work factor.
    bool withPassphrase = false;
    std::string salt;
    int workFactor = 0;
    // Each stanza's type, in order: "scrypt", "X25519", "ssh-ed25519", …
    std::vector<std::string> stanzaTypes;
};

// The header of a whole text, binary or armored; a work factor above maxWorkFactor is a
// failure, as in opening.
SealedHeader ReadSealedHeader(std::string_view sealed, int maxWorkFactor = MAX_WORK_FACTOR);

// Opens one text, binary or armored, told apart by its first byte.
class Opener {
public:
    explicit Opener(std::string passphrase, int maxWorkFactor = MAX_WORK_FACTOR);
    explicit Opener(OpeningKeys keys);
    ~Opener();
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    // Appends to out the plaintext of every chunk verified so far. False once the text is
    // found not to open; Failure() says why, and nothing more is ever appended.
    bool Read(std::string_view input, std::string& out);
    // The end of the input: the last chunk must have come and verify.
    bool Finish(std::string& out);
    const OpenFailure& Failure() const { return m_failure; }

private:
    friend SealedHeader ReadSealedHeader(std::string_view sealed, int maxWorkFactor);

    // HeaderRead: a reader of the header only (ReadSealedHeader) is done.
    enum class State { Start, Header, Nonce, Chunks, HeaderRead, Failed };

    bool ReadBinary(std::string_view bytes, std::string& out);
    bool OpenHeader(const Header& header);
    bool OpenWithPassphrase(const Header& header);
    bool OpenWithIdentities(const Header& header);
    bool OpenFullChunks(std::string& out);
    bool Fail(Problem problem, std::string detail, int workFactor = 0);

    OpeningKeys m_keys;
    bool m_headerOnly = false;
    SealedHeader m_header;
    State m_state = State::Start;
    std::unique_ptr<ArmorReader> m_armor;
    std::string m_binary;
    std::size_t m_scanned = 0;
    // Where the first line of a binary text ends, once it has; how far it was looked for.
    std::size_t m_firstLineEnd = std::string::npos;
    std::size_t m_firstLineScanned = 0;
    crypto::Key16 m_fileKey;
    crypto::Key32 m_payloadKey;
    std::uint64_t m_counter = 0;
    OpenFailure m_failure;
};

// What an input's start shows it to be: the binary form's version line at its first byte, or
// the armor's BEGIN line after white space of any kind (ARMOR_WHITESPACE), at most
// MAX_WHITESPACE_BEFORE_ARMOR of it, which bounds how far a reader looks ahead. Input that
// could still become one of them is NeedMore.
enum class InputKind { NeedMore, Binary, Armored, Other };
inline constexpr std::size_t MAX_WHITESPACE_BEFORE_ARMOR = 64 * 1024;
InputKind RecogniseInput(std::string_view start);

// The whole text at once, for the window: armored with lineBreak after every line.
std::string SealText(std::string_view plaintext, std::string_view passphrase,
                     std::string_view lineBreak, int workFactor = DEFAULT_WORK_FACTOR);
std::string SealText(std::string_view plaintext, PassphraseKey key, std::string_view lineBreak);
// To people; throws std::invalid_argument for no recipient.
std::string SealTextTo(std::string_view plaintext, const std::vector<Recipient>& recipients,
                       std::string_view lineBreak);

struct OpenedText {
    bool opened = false;
    std::string plaintext;
    OpenFailure failure;
};
OpenedText OpenText(std::string_view sealed, std::string_view passphrase,
                    int maxWorkFactor = MAX_WORK_FACTOR);
OpenedText OpenText(std::string_view sealed, OpeningKeys keys);

} // namespace seal
