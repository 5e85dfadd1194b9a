// Sealing to people in-process: Bech32, the key lines and files, sealing to recipients and
// opening with identities, the slow step on its own, and a fixture for each broken stanza. The
// SSH keys come from the real ssh-keygen (test_keys.h).
#include "fixtures.h"
#include "seal/age.h"
#include "seal/bech32.h"
#include "seal/key_files.h"
#include "seal/ssh_keys.h"
#include "test_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

using seal::KeyType;
using seal::Problem;
using testkeys::TestKeys;

// ---- Bech32 ----------------------------------------------------------------------------------

TEST(Bech32, ReadsBip173sValidTextsAndWritesThemBackInLowerCase) {
    for (const std::string text :
         {"A12UEL5L", "a12uel5l", "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
          "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", "?1ezyfcl"}) {
        const seal::Bech32Decoded decoded = seal::DecodeBech32(text);
        ASSERT_EQ(decoded.fault, seal::Bech32Fault::None) << text;
        std::string lower = text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(seal::EncodeBech32(decoded.text.hrp, decoded.text.data.View()), lower);
    }
}

TEST(Bech32, RefusesBip173sInvalidTextsEachForItsFault) {
    using seal::Bech32Fault;
    const struct {
        std::string text;
        Bech32Fault fault;
    } cases[] = {
        {"pzry9x0s0muk", Bech32Fault::NotBech32},  // no separator
        {"1pzry9x0s0muk", Bech32Fault::NotBech32}, // nothing before it
        {"x1b4n0q5v", Bech32Fault::NotBech32},     // b is outside the alphabet
        {"li1dgmt3", Bech32Fault::NotBech32},      // a checksum of 5 letters
        {std::string("\x7f") + "1axkwrx", Bech32Fault::NotBech32},
        {"A1G7SGD8", Bech32Fault::WrongChecksum}, // its checksum over the upper-case part
        {"a12uel5L", Bech32Fault::NotBech32},     // both cases
        {"a12uel5m", Bech32Fault::WrongChecksum},
        // Bech32m's checksum of the same text, which BIP 173 does not take.
        {"a1lqfn3a", Bech32Fault::WrongChecksum},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seal::DecodeBech32(c.text).fault, c.fault) << c.text;
}

TEST(Bech32, EveryLengthComesBack) {
    std::string bytes;
    for (int i = 0; i < 70; ++i) {
        const std::string text = seal::EncodeBech32("age", bytes);
        const seal::Bech32Decoded decoded = seal::DecodeBech32(text);
        ASSERT_EQ(decoded.fault, seal::Bech32Fault::None) << text;
        EXPECT_EQ(decoded.text.data.View(), bytes);
        bytes += static_cast<char>(i * 37 + 11);
    }
}

// ---- Key lines -------------------------------------------------------------------------------

class MalformedLineTest : public ::testing::TestWithParam<fixtures::MalformedKeyLine> {};

TEST_P(MalformedLineTest, IsRefusedWithItsOwnMessage) {
    const fixtures::MalformedKeyLine& c = GetParam();
    std::string problem;
    if (c.isIdentity) {
        const seal::IdentityFile file = seal::ParseIdentityFile("# a comment\n" + c.line + "\n");
        EXPECT_TRUE(file.identities.empty());
        problem = file.problem;
        EXPECT_TRUE(problem.starts_with("line 2: ")) << problem;
        // A line of an identity file may be a secret: its message never shows it.
        if (c.line.size() > 20) {
            EXPECT_EQ(problem.find(c.line.substr(16, 20)), std::string::npos) << problem;
        }
    } else {
        const seal::RecipientParse parse = seal::ParseRecipient(c.line);
        EXPECT_FALSE(parse.recipient);
        problem = parse.problem;
    }
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MalformedLineTest,
                         ::testing::ValuesIn(fixtures::MalformedKeyLines()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyLines, EachKindOfRecipientIsWrittenBackAsItWasRead) {
    for (const KeyType type : {KeyType::X25519, KeyType::SshEd25519, KeyType::SshRsa}) {
        const testkeys::KeyFile& key = TestKeys::Shared().Of(type);
        const seal::RecipientParse parse = seal::ParseRecipient(key.recipientLine);
        ASSERT_TRUE(parse.recipient) << key.recipientLine << ": " << parse.problem;
        EXPECT_EQ(parse.recipient->type, type);
        EXPECT_EQ(seal::FormatRecipient(*parse.recipient), key.recipientLine);
        // The public key of the private key file is the one of the .pub file, comment and all.
        EXPECT_EQ(seal::FormatRecipient(key.identity.PublicKey()), key.recipientLine);
    }
}

TEST(KeyLines, AnIdentitysTextReadsBackAsTheSameKey) {
    const seal::Identity identity = seal::Identity::Generate();
    const seal::crypto::SecretBytes text = identity.Text();
    EXPECT_TRUE(text.View().starts_with("AGE-SECRET-KEY-1"));
    const seal::IdentityParse parse = seal::ParseIdentity(text.View());
    ASSERT_TRUE(parse.identity) << parse.problem;
    EXPECT_EQ(parse.identity->PublicKey(), identity.PublicKey());
    EXPECT_EQ(parse.identity->Text(), text);
    EXPECT_NE(seal::Identity::Generate().PublicKey(), identity.PublicKey());
    // SSH identities have no text of their own: their file is ssh-keygen's.
    EXPECT_TRUE(TestKeys::Shared().Of(KeyType::SshEd25519).identity.Text().IsEmpty());
}

TEST(KeyLines, KeygenTextIsAgeKeygensForm) {
    const seal::Identity identity = seal::Identity::Generate();
    // 2024-02-29 13:14:15 UTC, shown in UTC and in a zone east of it.
    const std::time_t created = 1709212455;
    const char* const zone = std::getenv("TZ");
    const std::string oldZone = zone ? zone : "";
    const std::string secret(identity.Text().View());
    const std::string publicKey = seal::FormatRecipient(identity.PublicKey());
    for (const auto& [tz, shown] :
         {std::pair<const char*, const char*>{"UTC0", "2024-02-29T13:14:15Z"},
          {"XYZ-5:30", "2024-02-29T18:44:15+05:30"},
          {"XYZ3", "2024-02-29T10:14:15-03:00"}}) {
        setenv("TZ", tz, 1);
        tzset();
        EXPECT_EQ(seal::KeygenText(identity, created).View(), "# created: " + std::string(shown) +
                                                                  "\n# public key: " + publicKey +
                                                                  "\n" + secret + "\n");
    }
    if (zone)
        setenv("TZ", oldZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    const seal::IdentityFile file = seal::ParseIdentityFile(seal::KeygenText(identity, 0).View());
    ASSERT_EQ(file.identities.size(), 1u) << file.problem;
    EXPECT_EQ(file.identities[0].PublicKey(), identity.PublicKey());
    // An SSH key's file is ssh-keygen's, not this.
    EXPECT_THROW(seal::KeygenText(TestKeys::Shared().Of(KeyType::SshEd25519).identity, 0),
                 std::invalid_argument);
}

// ---- Recipients files ------------------------------------------------------------------------

TEST(RecipientsFile, EveryLineIsKeptAsItWasAndTheFileWritesBackByteForByte) {
    const std::string x25519 = TestKeys::Shared().Of(KeyType::X25519).recipientLine;
    const std::string ed25519 = TestKeys::Shared().Of(KeyType::SshEd25519).recipientLine;
    using seal::LineKind;
    const struct {
        std::string text;
        std::vector<LineKind> kinds;
    } cases[] = {
        {"", {}},
        {"# alice\n" + x25519 + "\n\n# bob\n" + ed25519 + "\n",
         {LineKind::Comment, LineKind::Recipient, LineKind::Blank, LineKind::Comment,
          LineKind::Recipient}},
        {"#\r\n" + x25519 + "\r\n" + ed25519,
         {LineKind::Comment, LineKind::Recipient, LineKind::Recipient}},
        {x25519 + "\r", {LineKind::Recipient}},
        {"  " + x25519 + "\nnot a key\n" + x25519 + " \n\t\n",
         {LineKind::NotUnderstood, LineKind::NotUnderstood, LineKind::NotUnderstood,
          LineKind::NotUnderstood}},
        {"\n\n\r\n", {LineKind::Blank, LineKind::Blank, LineKind::Blank}},
        {"ssh-dss AAAA\n# ok\n", {LineKind::NotUnderstood, LineKind::Comment}},
    };
    for (const auto& c : cases) {
        const std::vector<seal::RecipientsLine> lines = seal::ParseRecipientsFile(c.text);
        EXPECT_EQ(seal::FormatRecipientsFile(lines), c.text);
        std::vector<LineKind> kinds;
        for (const seal::RecipientsLine& line : lines) {
            kinds.push_back(line.kind);
            EXPECT_EQ(line.problem.empty(), line.kind != LineKind::NotUnderstood) << line.text;
        }
        EXPECT_EQ(kinds, c.kinds) << c.text;
    }
    const std::vector<seal::Recipient> recipients =
        seal::RecipientsIn(seal::ParseRecipientsFile("# alice\n" + x25519 + "\n" + ed25519));
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(seal::FormatRecipient(recipients[1]), ed25519);
}

TEST(RecipientsFile, AnAddedRecipientComesUnderItsNameAndTheRestStays) {
    const std::string before = "# kept\r\nnot understood, kept\r\n# last line without a break";
    std::vector<seal::RecipientsLine> lines = seal::ParseRecipientsFile(before);
    const seal::Recipient alice = seal::Identity::Generate().PublicKey();
    const seal::Recipient bob = TestKeys::Shared().Of(KeyType::SshRsa).identity.PublicKey();
    seal::AppendRecipient(lines, "Alice", alice);
    seal::AppendRecipient(lines, "Bob\nand his\r\nlines", bob);
    const std::string after = seal::FormatRecipientsFile(lines);
    EXPECT_EQ(after, before + "\n# Alice\n" + seal::FormatRecipient(alice) +
                         "\n# Bob and his  lines\n" + seal::FormatRecipient(bob) + "\n");
    const std::vector<seal::RecipientsLine> again = seal::ParseRecipientsFile(after);
    ASSERT_EQ(again.size(), lines.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].kind, lines[i].kind) << i;
    EXPECT_EQ(seal::RecipientsIn(again), (std::vector<seal::Recipient>{alice, bob}));
}

// ---- Identity files --------------------------------------------------------------------------

TEST(IdentityFile, TakesSecretKeysWithCommentsAndRefusesAllOfAFileWithOneBadLine) {
    const seal::Identity a = seal::Identity::Generate();
    const seal::Identity b = seal::Identity::Generate();
    const std::string aText(a.Text().View());
    const std::string bText(b.Text().View());
    const seal::IdentityFile two =
        seal::ParseIdentityFile("# created: now\r\n" + aText + "\r\n\n#\n" + bText);
    ASSERT_EQ(two.identities.size(), 2u) << two.problem;
    EXPECT_EQ(two.identities[0].PublicKey(), a.PublicKey());
    EXPECT_EQ(two.identities[1].PublicKey(), b.PublicKey());

    const struct {
        std::string text;
        const char* problem;
    } refused[] = {
        {aText + "\n" + bText + "x\n", "line 2: "},
        {"", "no secret key"},
        {"# only a comment\n\n", "no secret key"},
        {" " + aText + "\n", "line 1: "},
        {seal::SealText("identities", "a passphrase", "\n", fixtures::WORK_FACTOR),
         "sealed identity file"},
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n", "ssh-keygen -p"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaA==\n-----END OPENSSH PRIVATE KEY-----\n",
         "damaged"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\n", "not an OpenSSH private key file"},
    };
    for (const auto& c : refused) {
        const seal::IdentityFile file = seal::ParseIdentityFile(c.text);
        EXPECT_TRUE(file.identities.empty()) << c.text;
        EXPECT_NE(file.problem.find(c.problem), std::string::npos) << file.problem;
        EXPECT_EQ(file.problem.find(aText.substr(16)), std::string::npos) << file.problem;
    }
}

// The bytes of an OpenSSH private key file.
std::string KeyFileBytes(const std::string& text) {
    const std::size_t begin = text.find('\n') + 1;
    std::string base64;
    for (std::size_t at = begin; at < text.find("-----END"); ++at)
        if (text[at] != '\n')
            base64 += text[at];
    return *seal::DecodeBase64(base64, seal::Padding::Padded);
}

std::string KeyFileText(std::string_view bytes) {
    return std::string(seal::ssh::PRIVATE_KEY_BEGIN) + "\n" +
           seal::EncodeBase64(bytes, seal::Padding::Padded) + "\n" +
           std::string(seal::ssh::PRIVATE_KEY_END) + "\n";
}

// Every byte of an ed25519 key file is checked by some rule (the format's fields, the public
// key given twice, the seed against its public key, the padding), except its comment's.
TEST(IdentityFile, AnEd25519KeyFileWithAnyByteChangedIsRefused) {
    const testkeys::KeyFile& key = TestKeys::Shared().Of(KeyType::SshEd25519);
    const std::string bytes = KeyFileBytes(agepeer::ReadBytes(key.identityFile));
    ASSERT_EQ(seal::ParseIdentityFile(KeyFileText(bytes)).identities.size(), 1u);
    const std::size_t comment = bytes.find(key.identity.PublicKey().comment);
    ASSERT_NE(comment, std::string::npos);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (at >= comment && at < comment + key.identity.PublicKey().comment.size())
            continue;
        std::string changed = bytes;
        fixtures::FlipBit(changed, at, static_cast<int>(at % 8));
        const seal::IdentityFile parsed = seal::ParseIdentityFile(KeyFileText(changed));
        EXPECT_TRUE(parsed.identities.empty()) << "byte " << at << " of " << bytes.size();
        EXPECT_FALSE(parsed.problem.empty());
    }
}

// An RSA key's private numbers must come with the public key they belong to.
TEST(IdentityFile, AnRsaKeyFileWhosePublicKeyIsChangedIsRefused) {
    const testkeys::KeyFile& key = TestKeys::Shared().Of(KeyType::SshRsa);
    const std::string bytes = KeyFileBytes(agepeer::ReadBytes(key.identityFile));
    const std::size_t publicKey = bytes.find(key.identity.PublicKey().key);
    ASSERT_NE(publicKey, std::string::npos);
    for (std::size_t at = publicKey; at < publicKey + key.identity.PublicKey().key.size();
         at += 7) {
        std::string changed = bytes;
        fixtures::FlipBit(changed, at, static_cast<int>(at % 8));
        EXPECT_TRUE(seal::ParseIdentityFile(KeyFileText(changed)).identities.empty()) << at;
    }
}

// ---- Sealing to people and opening -----------------------------------------------------------

seal::OpeningKeys WithIdentities(std::vector<seal::Identity> identities) {
    seal::OpeningKeys keys;
    keys.identities = std::move(identities);
    return keys;
}

seal::OpenedText OpenInPieces(std::string_view text, seal::OpeningKeys keys, std::uint32_t seed) {
    std::minstd_rand random(seed);
    seal::Opener opener{std::move(keys)};
    seal::OpenedText result;
    result.opened = true;
    while (!text.empty() && result.opened) {
        const std::size_t size = std::min<std::size_t>(text.size(), 1 + random() % 70000);
        result.opened = opener.Read(text.substr(0, size), result.plaintext);
        text.remove_prefix(size);
    }
    result.opened = result.opened && opener.Finish(result.plaintext);
    if (!result.opened) {
        result.failure = opener.Failure();
        result.plaintext.clear();
    }
    return result;
}

TEST(SealTo, EveryRecipientOfATextOpensItWholeWhateverTheCutsBothForms) {
    const TestKeys& keys = TestKeys::Shared();
    const seal::Identity own = seal::Identity::Generate();
    const std::vector<seal::Identity> identities = {own, keys.Of(KeyType::X25519).identity,
                                                    keys.Of(KeyType::SshEd25519).identity,
                                                    keys.Of(KeyType::SshRsa).identity};
    std::vector<seal::Recipient> recipients;
    for (const seal::Identity& identity : identities)
        recipients.push_back(identity.PublicKey());
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, seal::CHUNK_SIZE, 2 * seal::CHUNK_SIZE + 1}) {
        const std::string plaintext = fixtures::SeededBytes(size, static_cast<std::uint32_t>(size));
        for (const seal::Form form : {seal::Form::Armored, seal::Form::Binary}) {
            seal::Sealer sealer(recipients, form);
            std::string sealed;
            sealer.Write(plaintext.substr(0, size / 3), sealed);
            sealer.Write(plaintext.substr(size / 3), sealed);
            sealer.Finish(sealed);
            for (const seal::Identity& identity : identities) {
                const seal::OpenedText opened = OpenInPieces(sealed, WithIdentities({identity}),
                                                             static_cast<std::uint32_t>(size));
                ASSERT_TRUE(opened.opened) << size << ": " << opened.failure.detail;
                EXPECT_EQ(opened.plaintext, plaintext);
            }
        }
    }
}

TEST(SealTo, EachStanzaHasSecretsOfItsOwn) {
    const seal::Recipient recipient = seal::Identity::Generate().PublicKey();
    const seal::Recipient ed25519 = TestKeys::Shared().Of(KeyType::SshEd25519).identity.PublicKey();
    const std::string text = seal::SealTextTo("x", {recipient, recipient, ed25519, ed25519}, "\n");
    const seal::SealedHeader header = seal::ReadSealedHeader(text);
    ASSERT_TRUE(header.read) << header.failure.detail;
    EXPECT_EQ(header.stanzaTypes,
              (std::vector<std::string>{"X25519", "X25519", "ssh-ed25519", "ssh-ed25519"}));
    seal::ArmorReader reader;
    std::string binary;
    ASSERT_TRUE(reader.Read(text, binary) && reader.Finish(binary));
    const seal::HeaderParse parse = seal::ParseHeader(binary);
    ASSERT_EQ(parse.status, seal::HeaderStatus::Complete);
    const std::vector<seal::Stanza>& stanzas = parse.header.stanzas;
    EXPECT_NE(stanzas[0].arguments[1], stanzas[1].arguments[1]);
    EXPECT_NE(stanzas[0].body, stanzas[1].body);
    EXPECT_EQ(stanzas[2].arguments[1], stanzas[3].arguments[1]); // the key's tag
    EXPECT_NE(stanzas[2].arguments[2], stanzas[3].arguments[2]);
    EXPECT_THROW(seal::SealTextTo("x", {}, "\n"), std::invalid_argument);
}

TEST(SealTo, TheHeaderSaysWhatOpensAndTheOtherKindOfKeyDoesNot) {
    const seal::Identity identity = seal::Identity::Generate();
    const std::string toPeople = seal::SealTextTo("to people", {identity.PublicKey()}, "\n");
    const std::string withPassphrase =
        seal::SealText("with a passphrase", fixtures::PASSPHRASE, "\n", fixtures::WORK_FACTOR);
    // Both kinds of key given: each text takes the one its header asks for.
    for (const auto& [text, plaintext] :
         {std::pair{toPeople, "to people"}, std::pair{withPassphrase, "with a passphrase"}}) {
        seal::OpeningKeys keys = WithIdentities({identity});
        keys.passphrase = seal::crypto::SecretBytes(fixtures::PASSPHRASE);
        const seal::OpenedText opened = seal::OpenText(text, std::move(keys));
        ASSERT_TRUE(opened.opened) << opened.failure.detail;
        EXPECT_EQ(opened.plaintext, plaintext);
    }
    const seal::OpenedText noPassphrase =
        seal::OpenText(withPassphrase, WithIdentities({identity}));
    EXPECT_EQ(noPassphrase.failure.problem, Problem::WrongKey);
    EXPECT_EQ(seal::OpenText(toPeople, fixtures::PASSPHRASE).failure.problem,
              Problem::UnknownStanza);
    const seal::OpenedText someoneElse =
        seal::OpenText(toPeople, WithIdentities({seal::Identity::Generate()}));
    EXPECT_EQ(someoneElse.failure.problem, Problem::NotForThisKey);
    EXPECT_EQ(seal::ProblemText(Problem::NotForThisKey),
              "This text was sealed for someone else's key.");
}

TEST(SealTo, StanzasOfTypesNobodyHereHasAreSkipped) {
    const seal::Identity identity = seal::Identity::Generate();
    fixtures::RecipientsRecipe recipe;
    recipe.recipients = {identity.PublicKey()};
    recipe.alterStanzas = [](std::vector<seal::Stanza>& stanzas) {
        stanzas.insert(stanzas.begin(), seal::Stanza{{"example.com/enigma", "x"}, "?"});
        stanzas.push_back(seal::Stanza{{"ssh-ed25519", "AAAAAA", "!"}, std::string(70, 'b')});
    };
    const seal::OpenedText opened =
        seal::OpenText(fixtures::Armored(recipe), WithIdentities({identity}));
    ASSERT_TRUE(opened.opened) << opened.failure.detail;
    EXPECT_EQ(opened.plaintext, recipe.plaintext);
}

// A passphrase says who sealed a text only while nobody could have added a stanza of their own:
// beside any other, even one this identity opens, it refuses the text. (Debian's age 1.1.1
// checks this only when it opens with a passphrase, so its X25519 identities open such a text.)
TEST(SealTo, APassphraseStanzaBesideAStanzaOfThisIdentityRefusesTheText) {
    const seal::Identity identity = seal::Identity::Generate();
    fixtures::RecipientsRecipe recipe;
    recipe.recipients = {identity.PublicKey()};
    recipe.alterStanzas = [](std::vector<seal::Stanza>& stanzas) {
        stanzas.push_back(seal::Stanza{
            {"scrypt", seal::EncodeBase64(std::string(16, 's'), seal::Padding::None), "10"},
            std::string(32, '\1')});
    };
    seal::OpeningKeys keys = WithIdentities({identity});
    keys.passphrase = seal::crypto::SecretBytes(fixtures::PASSPHRASE);
    const seal::OpenedText opened = seal::OpenText(fixtures::Armored(recipe), std::move(keys));
    EXPECT_FALSE(opened.opened);
    EXPECT_EQ(opened.failure.problem, Problem::Damaged);
    EXPECT_TRUE(opened.plaintext.empty());
}

// ---- The slow step on its own ----------------------------------------------------------------

TEST(PassphraseKey, TheHeaderGivesTheWorkBeforeAnyAndAKeyDerivedAheadOpens) {
    const std::string sealed =
        seal::SealText("derived ahead", fixtures::PASSPHRASE, "\r\n", fixtures::WORK_FACTOR + 1);
    const seal::SealedHeader header = seal::ReadSealedHeader(sealed);
    ASSERT_TRUE(header.read) << header.failure.detail;
    EXPECT_TRUE(header.withPassphrase);
    EXPECT_EQ(header.workFactor, fixtures::WORK_FACTOR + 1);
    EXPECT_EQ(header.salt.size(), 16u);
    EXPECT_EQ(header.stanzaTypes, std::vector<std::string>{"scrypt"});

    seal::OpeningKeys keys;
    keys.passphraseKey =
        seal::DerivePassphraseKey(fixtures::PASSPHRASE, header.salt, header.workFactor);
    const seal::OpenedText opened = seal::OpenText(sealed, std::move(keys));
    ASSERT_TRUE(opened.opened) << opened.failure.detail;
    EXPECT_EQ(opened.plaintext, "derived ahead");

    // A key for another text, or of the wrong passphrase, does not open it.
    seal::OpeningKeys other;
    other.passphraseKey = seal::NewPassphraseKey(fixtures::PASSPHRASE, header.workFactor);
    EXPECT_EQ(seal::OpenText(sealed, std::move(other)).failure.problem, Problem::WrongKey);
    seal::OpeningKeys wrong;
    wrong.passphraseKey = seal::DerivePassphraseKey("not it", header.salt, header.workFactor);
    EXPECT_EQ(seal::OpenText(sealed, std::move(wrong)).failure.problem, Problem::WrongKey);
}

TEST(PassphraseKey, SealingWithAKeyDerivedAheadOpensWithThePassphrase) {
    seal::PassphraseKey key = seal::NewPassphraseKey(fixtures::PASSPHRASE, fixtures::WORK_FACTOR);
    const std::string salt = key.salt;
    const std::string sealed = seal::SealText("sealed ahead", std::move(key), "\n");
    EXPECT_EQ(seal::ReadSealedHeader(sealed).salt, salt);
    const seal::OpenedText opened = seal::OpenText(sealed, fixtures::PASSPHRASE);
    ASSERT_TRUE(opened.opened) << opened.failure.detail;
    EXPECT_EQ(opened.plaintext, "sealed ahead");
    EXPECT_NE(seal::NewPassphraseKey(fixtures::PASSPHRASE, fixtures::WORK_FACTOR).salt, salt);
}

TEST(PassphraseKey, AStoppedDerivationThrowsCancelledAndGivesNoKey) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(seal::NewPassphraseKey(fixtures::PASSPHRASE, 22, stop.get_token()),
                 seal::crypto::Cancelled);
    EXPECT_THROW(
        seal::DerivePassphraseKey(fixtures::PASSPHRASE, std::string(16, 's'), 22, stop.get_token()),
        seal::crypto::Cancelled);
}

// The question before opening names these: scrypt's table exactly, and the time scaled from the
// default work factor's.
TEST(PassphraseKey, TheCostOfAWorkFactorIsItsTableAndItsScaledTime) {
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
    const struct {
        int workFactor;
        std::uint64_t memory;
        double seconds;
    } cases[] = {
        {18, 256 * MIB, 0.89},
        {19, 512 * MIB, 1.78},
        {20, 1024 * MIB, 3.56},
        {22, 4096 * MIB, 14.24},
    };
    for (const auto& c : cases) {
        const seal::WorkCost cost = seal::CostOfWorkFactor(c.workFactor);
        EXPECT_EQ(cost.memoryBytes, c.memory) << c.workFactor;
        EXPECT_DOUBLE_EQ(cost.seconds, c.seconds) << c.workFactor;
    }
    EXPECT_DOUBLE_EQ(seal::CostOfWorkFactor(21, 2.0).seconds, 16.0);
}

// What the header says of a text that does not open is what opening it says, and a work factor
// too high is found before any work.
TEST(PassphraseKey, ReadingTheHeaderFindsTheFaultsOfTheHeaderAsOpeningDoes) {
    for (const fixtures::Rejection& rejection : fixtures::Rejections()) {
        const std::string text = rejection.text();
        const seal::SealedHeader header = seal::ReadSealedHeader(text);
        const seal::OpenedText opened = seal::OpenText(text, rejection.passphrase);
        if (!header.read) {
            EXPECT_FALSE(opened.opened) << rejection.name;
            EXPECT_EQ(header.failure.problem, opened.failure.problem) << rejection.name;
            EXPECT_EQ(header.failure.detail, opened.failure.detail) << rejection.name;
        }
    }
    fixtures::Recipe tooMuch;
    tooMuch.workFactor = "40";
    const seal::SealedHeader header = seal::ReadSealedHeader(fixtures::Armored(tooMuch));
    EXPECT_FALSE(header.read);
    EXPECT_EQ(header.failure.problem, Problem::WorkFactorTooHigh);
    EXPECT_EQ(header.failure.workFactor, 40);
    EXPECT_EQ(seal::ReadSealedHeader("not sealed").failure.problem, Problem::Damaged);
}

// ---- Rejections ------------------------------------------------------------------------------

class StanzaRejectionTest : public ::testing::TestWithParam<fixtures::StanzaRejection> {};

TEST_P(StanzaRejectionTest, RefusedWithItsProblemAndNoPlaintext) {
    const fixtures::StanzaRejection& rejection = GetParam();
    const seal::Identity& identity = TestKeys::Shared().Of(rejection.type).identity;
    const std::string text = rejection.text(identity.PublicKey());
    // Another identity beside it changes nothing.
    const seal::OpenedText opened =
        OpenInPieces(text, WithIdentities({seal::Identity::Generate(), identity}), 5);
    EXPECT_FALSE(opened.opened);
    EXPECT_EQ(opened.failure.problem, rejection.problem) << opened.failure.detail;
    EXPECT_FALSE(opened.failure.detail.empty());
    EXPECT_TRUE(opened.plaintext.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StanzaRejectionTest,
                         ::testing::ValuesIn(fixtures::StanzaRejections()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
