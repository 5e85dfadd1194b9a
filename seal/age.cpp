#include "seal/age.h"

#include "common/translation.h"
#include "seal/base64.h"
#include "seal/payload.h"
#include "seal/stanzas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace seal {

namespace {

constexpr std::string_view SCRYPT_TYPE = "scrypt";
constexpr std::string_view SCRYPT_SALT_LABEL = "age-encryption.org/v1/scrypt";
constexpr std::size_t SALT_SIZE = 16;
constexpr std::size_t FILE_KEY_SIZE = 16;
// The file key and its tag.
constexpr std::size_t SCRYPT_BODY_SIZE = FILE_KEY_SIZE + crypto::AEAD_TAG_SIZE;

std::string RandomString(std::size_t size) {
    std::string bytes(size, '\0');
    crypto::RandomBytes(reinterpret_cast<unsigned char*>(bytes.data()), size);
    return bytes;
}

// The wrap key of the passphrase stanza, under which the file key is sealed.
crypto::Key32 WrapKey(std::string_view passphrase, std::string_view salt, int workFactor,
                      std::stop_token stop = {}) {
    return crypto::Scrypt(passphrase, std::string(SCRYPT_SALT_LABEL) + std::string(salt),
                          workFactor, std::move(stop));
}

bool IsDecimalWithoutLeadingZero(std::string_view text) {
    return !text.empty() && text[0] >= '1' && text[0] <= '9' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void Wipe(std::string& bytes) {
    crypto::Cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

OpeningKeys PassphraseOnly(std::string& passphrase, int maxWorkFactor) {
    OpeningKeys keys;
    keys.passphrase = crypto::SecretBytes(passphrase);
    keys.maxWorkFactor = maxWorkFactor;
    Wipe(passphrase);
    return keys;
}

crypto::Key16 NewFileKey() {
    crypto::Key16 fileKey;
    crypto::RandomBytes(fileKey.bytes.data(), fileKey.bytes.size());
    return fileKey;
}

std::string ChunkDoesNotVerify(std::uint64_t chunk) {
    // TRANSLATORS: %llu is the chunk's number, counted from 0.
    return Format(Tr("chunk %llu does not verify"), static_cast<unsigned long long>(chunk));
}

} // namespace

// ---- The slow step ---------------------------------------------------------------------------

PassphraseKey NewPassphraseKey(std::string_view passphrase, int workFactor, std::stop_token stop) {
    return DerivePassphraseKey(passphrase, RandomString(SALT_SIZE), workFactor, std::move(stop));
}

PassphraseKey DerivePassphraseKey(std::string_view passphrase, std::string_view salt,
                                  int workFactor, std::stop_token stop) {
    PassphraseKey key;
    key.salt = salt;
    key.workFactor = workFactor;
    key.wrapKey = WrapKey(passphrase, salt, workFactor, std::move(stop));
    return key;
}

WorkCost CostOfWorkFactor(int workFactor, double secondsAtDefault) {
    WorkCost cost;
    cost.memoryBytes = crypto::ScryptMemory({std::uint64_t{1} << workFactor, 8, 1});
    cost.seconds = std::ldexp(secondsAtDefault, workFactor - DEFAULT_WORK_FACTOR);
    return cost;
}

// ---- Sealing ---------------------------------------------------------------------------------

Sealer::Sealer(Form form, std::string_view lineBreak) : m_form(form) {
    if (form == Form::Armored)
        m_armor = std::make_unique<ArmorWriter>(lineBreak);
    // The chunk's room at once: a buffer that grew would leave copies of the plaintext behind
    // in the memory it gave up, where the wipes after each chunk never reach.
    m_plain.reserve(CHUNK_SIZE);
}

Sealer::Sealer(std::string_view passphrase, Form form, int workFactor, std::string_view lineBreak)
    : Sealer(NewPassphraseKey(passphrase, workFactor), form, lineBreak) {}

Sealer::Sealer(PassphraseKey key, Form form, std::string_view lineBreak) : Sealer(form, lineBreak) {
    const crypto::Key16 fileKey = NewFileKey();
    Stanza stanza;
    stanza.arguments = {std::string(SCRYPT_TYPE), EncodeBase64(key.salt, Padding::None),
                        std::to_string(key.workFactor)};
    crypto::AeadSeal(key.wrapKey, crypto::AeadNonce{}, fileKey.View(), stanza.body);
    Begin({stanza}, fileKey);
}

Sealer::Sealer(const std::vector<Recipient>& recipients, Form form, std::string_view lineBreak)
    : Sealer(form, lineBreak) {
    if (recipients.empty())
        throw std::invalid_argument("a text is sealed to at least one recipient");
    const crypto::Key16 fileKey = NewFileKey();
    std::vector<Stanza> stanzas;
    for (const Recipient& recipient : recipients)
        stanzas.push_back(WrapFileKey(recipient, fileKey));
    Begin(stanzas, fileKey);
}

void Sealer::Begin(const std::vector<Stanza>& stanzas, const crypto::Key16& fileKey) {
    const std::string nonce = RandomString(PAYLOAD_NONCE_SIZE);
    m_header = FormatHeader(stanzas, fileKey) + nonce;
    m_payloadKey = PayloadKey(fileKey, nonce);
}

Sealer::~Sealer() {
    Wipe(m_plain);
}

void Sealer::Emit(std::string_view bytes, std::string& out) {
    if (!m_header.empty()) {
        const std::string header = std::move(m_header);
        m_header.clear();
        Emit(header, out);
    }
    if (m_armor)
        m_armor->Write(bytes, out);
    else
        out.append(bytes);
}

void Sealer::Write(std::string_view plaintext, std::string& out) {
    Emit("", out);
    while (!plaintext.empty()) {
        // A full chunk goes out only once a byte after it shows it is not the last.
        if (m_plain.size() == CHUNK_SIZE) {
            std::string sealed;
            SealChunk(m_payloadKey, m_counter++, false, m_plain, sealed);
            Emit(sealed, out);
            Wipe(m_plain);
        }
        const std::size_t take = std::min(plaintext.size(), CHUNK_SIZE - m_plain.size());
        m_plain.append(plaintext.substr(0, take));
        plaintext.remove_prefix(take);
    }
}

void Sealer::Finish(std::string& out) {
    // The last chunk is short or full, and empty only when the whole text is.
    std::string sealed;
    SealChunk(m_payloadKey, m_counter++, true, m_plain, sealed);
    Emit(sealed, out);
    Wipe(m_plain);
    if (m_armor)
        m_armor->Finish(out);
}

// ---- Opening ---------------------------------------------------------------------------------

Opener::Opener(std::string passphrase, int maxWorkFactor)
    : Opener(PassphraseOnly(passphrase, maxWorkFactor)) {}

Opener::Opener(OpeningKeys keys) : m_keys(std::move(keys)) {}

Opener::~Opener() {
    Wipe(m_binary);
}

bool Opener::Fail(Problem problem, std::string detail, int workFactor) {
    m_state = State::Failed;
    m_failure = OpenFailure{problem, std::move(detail), workFactor};
    Wipe(m_binary);
    return false;
}

bool Opener::Read(std::string_view input, std::string& out) {
    if (m_state == State::Failed)
        return false;
    if (m_state == State::HeaderRead)
        return true;
    if (m_state == State::Start) {
        if (input.empty())
            return true;
        // The binary form begins with its version line; anything else must be armor, which
        // may have whitespace in front.
        if (input[0] != VERSION_PREFIX[0])
            m_armor = std::make_unique<ArmorReader>();
        m_state = State::Header;
    }
    if (!m_armor)
        return ReadBinary(input, out);
    // The lines before a fault in the armor still count, so that where the text is cut into
    // pieces never changes which fault is found first.
    std::string bytes;
    const bool armorTaken = m_armor->Read(input, bytes);
    if (!ReadBinary(bytes, out))
        return false;
    // A reader of the header only is done with it, whatever comes after.
    if (m_state == State::HeaderRead)
        return true;
    return armorTaken || Fail(Problem::Damaged, m_armor->Problem());
}

bool Opener::ReadBinary(std::string_view bytes, std::string& out) {
    m_binary.append(bytes);
    if (m_state == State::Header) {
        // Parsed once the MAC line has ended; the mark begins a line, and no other line of a
        // header begins with it. The search goes on from where a mark could still begin.
        const std::string markLine = "\n" + std::string(MAC_MARK);
        const std::size_t mark = m_binary.find(markLine, m_scanned);
        bool ended = false;
        if (mark == std::string::npos) {
            m_scanned =
                m_binary.size() >= markLine.size() ? m_binary.size() - markLine.size() + 1 : 0;
        } else {
            m_scanned = mark;
            ended = m_binary.find('\n', mark + 1) != std::string::npos;
        }
        if (!ended) {
            // What the first line shows as soon as it is there (or, before that, its start):
            // the same answer as the whole header would give, whatever follows it.
            if (m_firstLineEnd == std::string::npos) {
                m_firstLineEnd = m_binary.find('\n', m_firstLineScanned);
                m_firstLineScanned = m_binary.size();
            }
            const HeaderParse early = ParseHeader(std::string_view(m_binary).substr(
                0, m_firstLineEnd != std::string::npos
                       ? m_firstLineEnd + 1
                       : std::min(m_binary.size(), VERSION_PREFIX.size())));
            if (early.status == HeaderStatus::NotAge)
                return Fail(Problem::Damaged, Tr("this is not an age text"));
            if (early.status == HeaderStatus::UnsupportedVersion)
                return Fail(Problem::Unsupported,
                            Tr("it is sealed in an age version other than v1"));
            if (m_binary.size() > HEADER_LIMIT)
                return Fail(Problem::Damaged,
                            Tr("the header is larger than any this program reads"));
            return true;
        }
        const HeaderParse parse = ParseHeader(m_binary);
        switch (parse.status) {
        case HeaderStatus::Complete:
            break;
        case HeaderStatus::NeedMore:
            return true;
        case HeaderStatus::NotAge:
            return Fail(Problem::Damaged, Tr("this is not an age text"));
        case HeaderStatus::UnsupportedVersion:
            return Fail(Problem::Unsupported, Tr("it is sealed in an age version other than v1"));
        case HeaderStatus::Malformed:
            return Fail(Problem::Damaged, parse.problem);
        case HeaderStatus::TooLarge:
            return Fail(Problem::Damaged, Tr("the header is larger than any this program reads"));
        }
        if (!OpenHeader(parse.header))
            return false;
        if (m_headerOnly) {
            m_state = State::HeaderRead;
            Wipe(m_binary);
            return true;
        }
        m_binary.erase(0, parse.size);
        m_state = State::Nonce;
    }
    if (m_state == State::Nonce) {
        if (m_binary.size() < PAYLOAD_NONCE_SIZE)
            return true;
        m_payloadKey =
            PayloadKey(m_fileKey, std::string_view(m_binary).substr(0, PAYLOAD_NONCE_SIZE));
        m_binary.erase(0, PAYLOAD_NONCE_SIZE);
        m_state = State::Chunks;
    }
    return OpenFullChunks(out);
}

bool Opener::OpenHeader(const Header& header) {
    for (const Stanza& stanza : header.stanzas)
        m_header.stanzaTypes.push_back(stanza.arguments[0]);
    const auto isScrypt = [](const Stanza& stanza) { return stanza.arguments[0] == SCRYPT_TYPE; };
    if (std::none_of(header.stanzas.begin(), header.stanzas.end(), isScrypt))
        return OpenWithIdentities(header);
    // A passphrase alone says who sealed the text only while no one else could have added a
    // recipient of their own.
    if (header.stanzas.size() != 1)
        return Fail(Problem::Damaged, Tr("a passphrase stanza must be the header's only stanza"));
    return OpenWithPassphrase(header);
}

bool Opener::OpenWithPassphrase(const Header& header) {
    const Stanza& scrypt = header.stanzas[0];
    const std::vector<std::string>& arguments = scrypt.arguments;
    if (arguments.size() != 3)
        return Fail(Problem::Damaged, Tr("the passphrase stanza does not have two arguments"));
    const std::optional<std::string> salt = DecodeBase64(arguments[1], Padding::None);
    if (!salt || salt->size() != SALT_SIZE)
        return Fail(Problem::Damaged, Tr("the passphrase stanza's salt is malformed"));
    const std::string& workFactorText = arguments[2];
    if (!IsDecimalWithoutLeadingZero(workFactorText))
        return Fail(Problem::Damaged, Tr("the passphrase stanza's work factor is malformed"));
    int workFactor = 0;
    const auto [end, error] = std::from_chars(
        workFactorText.data(), workFactorText.data() + workFactorText.size(), workFactor);
    if (error != std::errc() || workFactor > m_keys.maxWorkFactor)
        return Fail(
            Problem::WorkFactorTooHigh,
            Format(
                // TRANSLATORS: %s is the text's work factor, %d the highest this program takes.
                Tr("its work factor %s is above the %d this program allows"),
                workFactorText.c_str(), m_keys.maxWorkFactor),
            error == std::errc() ? workFactor : 0);
    if (scrypt.body.size() != SCRYPT_BODY_SIZE)
        return Fail(Problem::Damaged, Tr("the passphrase stanza's body is not 32 bytes"));
    m_header.withPassphrase = true;
    m_header.salt = *salt;
    m_header.workFactor = workFactor;
    if (m_headerOnly)
        return true;

    const std::optional<PassphraseKey>& derived = m_keys.passphraseKey;
    crypto::Key32 wrapKey;
    if (derived && derived->salt == *salt && derived->workFactor == workFactor)
        wrapKey = derived->wrapKey;
    else if (m_keys.passphrase)
        wrapKey = WrapKey(m_keys.passphrase->View(), *salt, workFactor);
    else
        return Fail(Problem::WrongKey, derived ? Tr("the passphrase key given is for another text")
                                               : Tr("it is sealed with a passphrase, and none was "
                                                    "given"));
    std::string fileKey;
    if (!crypto::AeadOpen(wrapKey, crypto::AeadNonce{}, scrypt.body, fileKey))
        return Fail(Problem::WrongKey, Tr("the key does not open its passphrase stanza"));
    std::copy(fileKey.begin(), fileKey.end(), m_fileKey.bytes.begin());
    Wipe(fileKey);
    if (!crypto::EqualInConstantTime(HeaderMac(header.macInput, m_fileKey), header.mac))
        return Fail(Problem::Damaged, Tr("the header's MAC does not match"));
    return true;
}

bool Opener::OpenWithIdentities(const Header& header) {
    if (m_headerOnly)
        return true;
    std::string types;
    for (const std::string& type : m_header.stanzaTypes)
        if (types.find(type) == std::string::npos)
            types += (types.empty() ? "" : ", ") + type;
    if (m_keys.identities.empty())
        return Fail(Problem::UnknownStanza,
                    Format(
                        // TRANSLATORS: %s names the kinds of keys, "X25519, ssh-ed25519".
                        Tr("it is sealed for recipients of type %s, not with a passphrase"),
                        types.c_str()));
    // Stanzas of types no identity here has are someone else's; so is one that names another
    // key. One of an identity's type that is broken refuses the whole text.
    bool opened = false;
    for (const Stanza& stanza : header.stanzas) {
        for (const Identity& identity : m_keys.identities) {
            const Unwrap unwrap = UnwrapFileKey(stanza, identity, m_fileKey);
            if (unwrap.status == UnwrapStatus::Malformed)
                return Fail(Problem::Damaged, unwrap.problem);
            opened = unwrap.status == UnwrapStatus::Opened;
            if (opened)
                break;
        }
        if (opened)
            break;
    }
    if (!opened) {
        const std::size_t count = header.stanzas.size();
        return Fail(
            Problem::NotForThisKey,
            Format(
                // TRANSLATORS: %zu is how many recipients the text has, %s their kinds of keys.
                TrPlural("its %zu recipient (%s) is not a key given here",
                         "none of its %zu recipients (%s) is a key given here", count),
                count, types.c_str()));
    }
    if (!crypto::EqualInConstantTime(HeaderMac(header.macInput, m_fileKey), header.mac))
        return Fail(Problem::Damaged, Tr("the header's MAC does not match"));
    return true;
}

bool Opener::OpenFullChunks(std::string& out) {
    // Only a chunk with a byte after it is known not to be the last.
    std::size_t at = 0;
    while (m_binary.size() - at > SEALED_CHUNK_SIZE) {
        const std::string_view sealed = std::string_view(m_binary).substr(at, SEALED_CHUNK_SIZE);
        if (!OpenChunk(m_payloadKey, m_counter, false, sealed, out))
            return Fail(Problem::Damaged, ChunkDoesNotVerify(m_counter));
        ++m_counter;
        at += SEALED_CHUNK_SIZE;
    }
    m_binary.erase(0, at);
    return true;
}

bool Opener::Finish(std::string& out) {
    if (m_state == State::Failed)
        return false;
    if (m_state == State::HeaderRead)
        return true;
    if (m_armor) {
        std::string bytes;
        const bool armorTaken = m_armor->Finish(bytes);
        if (!ReadBinary(bytes, out))
            return false;
        if (!armorTaken)
            return Fail(Problem::Damaged, m_armor->Problem());
    }
    switch (m_state) {
    case State::Start:
        return Fail(Problem::Damaged, Tr("the text is empty"));
    case State::Header: {
        const HeaderParse parse = ParseHeader(m_binary);
        if (parse.status == HeaderStatus::NotAge)
            return Fail(Problem::Damaged, Tr("this is not an age text"));
        if (parse.status == HeaderStatus::UnsupportedVersion)
            return Fail(Problem::Unsupported, Tr("it is sealed in an age version other than v1"));
        if (parse.status == HeaderStatus::Malformed)
            return Fail(Problem::Damaged, parse.problem);
        return Fail(Problem::Damaged, Tr("the text ends inside its header"));
    }
    case State::Nonce:
        return Fail(Problem::Damaged, Tr("the text ends before its payload"));
    case State::Chunks:
    case State::HeaderRead:
    case State::Failed:
        break;
    }
    const std::string_view sealed = m_binary;
    std::string last;
    if (OpenChunk(m_payloadKey, m_counter, true, sealed, last)) {
        if (last.empty() && m_counter > 0) {
            Wipe(last);
            return Fail(Problem::Damaged, Tr("its last chunk is empty"));
        }
        out += last;
        Wipe(last);
        Wipe(m_binary);
        m_state = State::Failed;
        m_failure = OpenFailure{Problem::Damaged, "the text was read to its end already"};
        return true;
    }
    // A whole chunk that verifies as one with more after it: the text was cut at its end.
    if (sealed.size() == SEALED_CHUNK_SIZE &&
        OpenChunk(m_payloadKey, m_counter, false, sealed, last)) {
        Wipe(last);
        return Fail(Problem::Damaged, Tr("the text is cut short: its last chunk is missing"));
    }
    if (sealed.empty())
        return Fail(Problem::Damaged, Tr("the text is cut short: its last chunk is missing"));
    return Fail(Problem::Damaged, ChunkDoesNotVerify(m_counter));
}

std::string_view ProblemText(Problem problem) {
    switch (problem) {
    case Problem::WrongKey:
        return Tr("This key does not open the sealed text.");
    case Problem::Damaged:
        return Tr("The sealed text is damaged or was changed, so it does not open.");
    case Problem::UnknownStanza:
        return Tr("The sealed text is locked for a recipient's key, not with a passphrase, so no "
                  "key typed here opens it.");
    case Problem::WorkFactorTooHigh:
        return Tr("The sealed text asks for more work to open than the 2^22 allowed here: it "
                  "would keep the computer busy for minutes.");
    case Problem::Unsupported:
        return Tr("The sealed text is in a version of the age format that this program does not "
                  "read.");
    case Problem::NotForThisKey:
        return Tr("This text was sealed for someone else's key.");
    }
    return Tr("The sealed text does not open.");
}

// ---- Whole texts -----------------------------------------------------------------------------

InputKind RecogniseInput(std::string_view start) {
    // The binary form begins with its version line at the first byte; armor may have white
    // space before it.
    if (start.starts_with(VERSION_PREFIX))
        return InputKind::Binary;
    if (VERSION_PREFIX.starts_with(start))
        return InputKind::NeedMore;
    const std::size_t text = start.find_first_not_of(ARMOR_WHITESPACE);
    if (text == std::string_view::npos)
        return start.size() > MAX_WHITESPACE_BEFORE_ARMOR ? InputKind::Other : InputKind::NeedMore;
    start.remove_prefix(text);
    const std::size_t end = start.find('\n');
    std::string_view line = start.substr(0, end);
    if (end != std::string_view::npos) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        return line == ARMOR_BEGIN ? InputKind::Armored : InputKind::Other;
    }
    // The line goes on: it may still turn out to be the BEGIN line.
    const bool mayBeArmor =
        ARMOR_BEGIN.starts_with(line) || (line.size() == ARMOR_BEGIN.size() + 1 &&
                                          line.starts_with(ARMOR_BEGIN) && line.back() == '\r');
    return mayBeArmor ? InputKind::NeedMore : InputKind::Other;
}

std::string SealText(std::string_view plaintext, std::string_view passphrase,
                     std::string_view lineBreak, int workFactor) {
    Sealer sealer(passphrase, Form::Armored, workFactor, lineBreak);
    std::string sealed;
    sealer.Write(plaintext, sealed);
    sealer.Finish(sealed);
    return sealed;
}

std::string SealText(std::string_view plaintext, PassphraseKey key, std::string_view lineBreak) {
    Sealer sealer(std::move(key), Form::Armored, lineBreak);
    std::string sealed;
    sealer.Write(plaintext, sealed);
    sealer.Finish(sealed);
    return sealed;
}

std::string SealTextTo(std::string_view plaintext, const std::vector<Recipient>& recipients,
                       std::string_view lineBreak) {
    Sealer sealer(recipients, Form::Armored, lineBreak);
    std::string sealed;
    sealer.Write(plaintext, sealed);
    sealer.Finish(sealed);
    return sealed;
}

OpenedText OpenText(std::string_view sealed, std::string_view passphrase, int maxWorkFactor) {
    std::string copy(passphrase);
    return OpenText(sealed, PassphraseOnly(copy, maxWorkFactor));
}

OpenedText OpenText(std::string_view sealed, OpeningKeys keys) {
    Opener opener{std::move(keys)};
    OpenedText result;
    // All the room the plaintext can need, up front: a string that grew chunk by chunk would
    // leave copies of it in the memory it gave up. It is shorter than the binary form, which
    // takes at most three bytes for every four of the armor.
    const bool binary = !sealed.empty() && sealed[0] == VERSION_PREFIX[0];
    result.plaintext.reserve(binary ? sealed.size() : sealed.size() / 4 * 3 + 3);
    result.opened = opener.Read(sealed, result.plaintext) && opener.Finish(result.plaintext);
    if (!result.opened) {
        Wipe(result.plaintext);
        result.failure = opener.Failure();
    }
    return result;
}

SealedHeader ReadSealedHeader(std::string_view sealed, int maxWorkFactor) {
    OpeningKeys keys;
    keys.maxWorkFactor = maxWorkFactor;
    Opener opener{std::move(keys)};
    opener.m_headerOnly = true;
    std::string none;
    if (opener.Read(sealed, none) && opener.m_state != Opener::State::HeaderRead)
        opener.Finish(none);
    SealedHeader header;
    if (opener.m_state == Opener::State::HeaderRead) {
        header = std::move(opener.m_header);
        header.read = true;
    } else {
        header.failure = opener.Failure();
    }
    return header;
}

} // namespace seal
