// Memory the program gives back holds no secret: the strings that carry the key and the texts
// wipe what they free, and the places that hold a key or a plain text use them or wipe their
// own. Each case is watched as it runs (freed_blocks.h) for a marker the secret is made of.
#include "freed_blocks.h"

#include "cipher/cipher.h"
#include "cipher/cipher_stream.h"
#include "cli/cli.h"
#include "cli/startup_key.h"
#include "common/wiped_string.h"
#include "platform/controls/text_memory.h"
#include "platform/controls/text_store.h"
#include "platform/controls/undo_history.h"
#include "platform/cstring.h"
#include "platform/keyring/keyring.h"
#include "platform/store/posix_io.h"
#include "seal/age.h"
#include "ui/change_key_dlg.h"
#include "ui/hushpad_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Eight bytes found in no other memory: any piece of a secret made of it that is longer than
// fifteen bytes holds the whole marker.
constexpr std::string_view MARKER = "q7#Zw!x9";
// A secret short enough to live inside a string object. A string moved from keeps all of it
// but its first byte, so the marker comes after that.
constexpr std::string_view SHORT_SECRET = "*q7#Zw!x9";
static_assert(SHORT_SECRET.ends_with(MARKER));

// The marker repeated to count bytes; made once, before any watch, and never freed in one.
const std::string& Repeated(std::size_t count) {
    static std::vector<std::unique_ptr<std::string>> made;
    for (const auto& text : made)
        if (text->size() == count)
            return *text;
    auto text = std::make_unique<std::string>();
    while (text->size() < count)
        text->append(MARKER);
    text->resize(count);
    made.push_back(std::move(text));
    return *made.back();
}

const std::string& LongSecret() {
    return Repeated(512);
}

struct Case {
    const char* name;
    std::function<void()> run;
};

// Runs each case under a watch for the marker; every case frees at least one block.
void ExpectNothingLeft(const std::vector<Case>& cases) {
    Repeated(512);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreedBlocks freed(MARKER);
        c.run();
        freed.Stop();
        EXPECT_GT(freed.Seen(), 0) << "the case gave nothing back, so it shows nothing";
        EXPECT_EQ(freed.Holding(), 0) << "a freed block held the secret";
    }
}

TEST(FreedBlocks, SeeWhatAPlainStringLeavesBehind) {
    LongSecret();
    // The watch itself: what std::string does with a secret, which the wiping strings must not.
    const std::vector<Case> cases = {
        {"a string that goes", [] { std::string text(LongSecret()); }},
        {"a short string inside an object that goes",
         [] {
             auto text = std::make_unique<std::string>(SHORT_SECRET);
             Keep(text.get());
         }},
        {"a string that grows",
         [] {
             std::string text(LongSecret());
             text.append(4096, ' ');
             WipeString(text);
         }},
        {"a short string moved from",
         [] {
             auto from = std::make_unique<std::string>(SHORT_SECRET);
             Keep(from.get());
             std::string to(std::move(*from));
             from.reset();
             WipeString(to);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreedBlocks freed(MARKER);
        c.run();
        freed.Stop();
        EXPECT_EQ(freed.Holding(), 1);
    }
}

TEST(WipingStrings, GiveBackNothingOfTheSecret) {
    const std::string larger(4096, 'x');
    ExpectNothingLeft({
        {"CString goes", [] { CString text(LongSecret()); }},
        {"a short CString inside an object goes",
         [] {
             auto text = std::make_unique<CString>(SHORT_SECRET);
             Keep(text.get());
         }},
        {"Empty",
         [] {
             CString text(LongSecret());
             text.Empty();
         }},
        {"assigned a shorter text",
         [] {
             CString text(LongSecret());
             const CString shorter("ab");
             text = shorter;
         }},
        {"assigned a longer text by copy",
         [&larger] {
             CString text(LongSecret());
             const CString longer(larger);
             text = longer;
         }},
        {"assigned a longer text by move",
         [&larger] {
             CString text(LongSecret());
             text = CString(larger);
         }},
        {"grown past its room",
         [&larger] {
             CString text(LongSecret());
             text += larger;
         }},
        {"typed in byte by byte",
         [] {
             CString text;
             for (const char c : LongSecret())
                 text += std::string_view(&c, 1);
         }},
        {"a buffer asked past its room",
         [] {
             CString text(LongSecret());
             text.GetBuffer(100000);
             text.ReleaseBuffer(3);
         }},
        {"a short CString moved from",
         [] {
             auto from = std::make_unique<CString>(SHORT_SECRET);
             Keep(from.get());
             CString to(std::move(*from));
             from.reset();
         }},
        {"made from a short std::string moved in",
         [] {
             auto from = std::make_unique<std::string>(SHORT_SECRET);
             Keep(from.get());
             CString to(std::move(*from));
             from.reset();
         }},
        {"a copy and its original go",
         [] {
             const CString text(LongSecret());
             const CString copy(text);
         }},
        {"WipedString reserves",
         [] {
             WipedString text(LongSecret());
             text.Reserve(100000);
         }},
        {"WipedString move-assigned over",
         [] {
             WipedString text(LongSecret());
             WipedString other(std::string(64, 'y'));
             other = std::move(text);
         }},
    });
}

TEST(WipingStrings, ReadAllWipesWhatItOutgrows) {
    // A pipe says no size up front, so the bytes grow as they come.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string& key = Repeated(200 * 1024);
    std::thread writer([&] {
        layer::store::WriteAll(ends[1], key);
        close(ends[1]);
    });
    {
        FreedBlocks freed(MARKER);
        layer::store::ReadAllResult read = layer::store::ReadAll(ends[0], 1 << 20);
        EXPECT_TRUE(read.bytes == key);
        WipeString(read.bytes);
        freed.Stop();
        EXPECT_GT(freed.Seen(), 0);
        EXPECT_EQ(freed.Holding(), 0);
    }
    writer.join();
    close(ends[0]);
}

// ---- The places that hold a key or a plain text ----------------------------------------------

TEST(KeyHolders, KeepTheKeyInWipingStrings) {
    static_assert(std::is_same_v<decltype(CHushpadDlg::m_strKey), CString>);
    static_assert(std::is_same_v<decltype(CChangeKeyDlg::m_strKeyText), CString>);
    static_assert(std::is_same_v<decltype(layer::keyring::KeyAnswer::key), WipedString>);
    static_assert(std::is_same_v<decltype(layer::keyring::IdentityAnswer::identity), WipedString>);
    static_assert(std::is_same_v<decltype(StartupKeyResult::key), WipedString>);
}

// The first shifts a stream draws from key to encrypt, in key order: the key's position plus
// the key offset, modulo the alphabet's size, as the cipher's rule says.
std::string FirstShiftsOf(std::string_view key, std::size_t count) {
    const CipherTables& tables = StandardCipherTables();
    const unsigned offset = KeyOffset(key, tables.position);
    std::string shifts;
    for (const char byte : key) {
        const unsigned position = tables.position[static_cast<unsigned char>(byte)];
        if (position != NOT_IN_ALPHABET && shifts.size() < count)
            shifts += static_cast<char>((position + offset) % (tables.maxPosition + 1));
    }
    return shifts;
}

TEST(KeyHolders, CipherStreamGivesBackNothingItMadeOfTheKey) {
    // A key of no pattern, so that its shifts are found nowhere else.
    std::mt19937 random(30);
    std::string key;
    for (int i = 0; i < 300; ++i)
        key += static_cast<char>(FIRST_ALPHABET_CODE + random() % 93);
    const std::string shifts = FirstShiftsOf(key, 32);
    for (const CipherKernels kernels : {CipherKernels::Fastest, CipherKernels::Portable}) {
        SCOPED_TRACE(kernels == CipherKernels::Fastest ? "fastest" : "portable");
        UseCipherKernels(kernels);
        std::string text(1000, 'a');
        {
            FreedBlocks freed(shifts);
            {
                CipherStream stream(CipherDirection::Encrypt, key, StandardCipherTables());
                ASSERT_TRUE(stream.Transform(text, text.data()));
            }
            freed.Stop();
            EXPECT_GT(freed.Seen(), 0);
            EXPECT_EQ(freed.Holding(), 0);
        }
    }
    UseCipherKernels(CipherKernels::Fastest);
}

constexpr std::string_view PASSPHRASE = "a passphrase for the test";
// The least work scrypt does here: the stanza's cost is no part of these tests.
constexpr int LIGHT_WORK_FACTOR = 10;

std::string Sealed(std::string_view plaintext, seal::Form form) {
    seal::Sealer sealer(PASSPHRASE, form, LIGHT_WORK_FACTOR);
    std::string sealed;
    sealer.Write(plaintext, sealed);
    sealer.Finish(sealed);
    return sealed;
}

TEST(KeyHolders, SealingAndOpeningLeaveNoPlaintext) {
    // Three chunks and a bit: the plaintext comes out in several pieces.
    const std::string& plaintext = Repeated(3 * 64 * 1024 + 100);
    const std::string armored = Sealed(plaintext, seal::Form::Armored);
    const std::string binary = Sealed(plaintext, seal::Form::Binary);
    const auto open = [&plaintext](const std::string& sealed) {
        seal::OpenedText opened = seal::OpenText(sealed, PASSPHRASE);
        ASSERT_TRUE(opened.opened) << opened.failure.detail;
        EXPECT_TRUE(opened.plaintext == plaintext);
        // The caller's to wipe, as the window does.
        WipeString(opened.plaintext);
    };
    ExpectNothingLeft({
        {"sealed",
         [&plaintext] { seal::SealText(plaintext, PASSPHRASE, "\n", LIGHT_WORK_FACTOR); }},
        {"armor opened", [&] { open(armored); }},
        {"binary opened", [&] { open(binary); }},
    });
}

// ---- The text box's own memory: its buffer, what it keeps to undo, the copies it shares -------

using layer::TextStore;

// The marker as the box holds it once its buffer is two bytes a unit.
std::string WideMarker() {
    std::u16string units;
    for (const char c : MARKER)
        units += char16_t(c);
    return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// A store holding the secret, one byte a unit, or two where asked (a character beyond Latin-1
// after it), with its gap wherever told.
std::unique_ptr<TextStore> StoreOf(std::size_t bytes, bool wide,
                                   TextStore::GapAt gap = TextStore::GapAt::End) {
    auto store = std::make_unique<TextStore>();
    std::string text = Repeated(bytes) + (wide ? "\xe4\xb8\xad" : "");
    store->AssignBytes(text, TextStore::Breaks::Lf, gap);
    WipeString(text);
    EXPECT_EQ(store->IsWide(), wide);
    return store;
}

TEST(TextBoxMemory, GivesBackNothingOfTheText) {
    // Large enough that its block is given back in whole pages, and small ones, written over.
    const std::size_t large = std::size_t{300} << 10;
    Repeated(large);
    for (const std::size_t bytes : {std::size_t{512}, large}) {
        SCOPED_TRACE(bytes);
        ExpectNothingLeft({
            {"the store goes", [bytes] { StoreOf(bytes, false); }},
            {"the store set anew",
             [bytes] {
                 const auto store = StoreOf(bytes, false);
                 store->AssignBytes("other", TextStore::Breaks::Lf, TextStore::GapAt::End);
             }},
            {"the store emptied",
             [bytes] { StoreOf(bytes, false, TextStore::GapAt::Start)->Clear(); }},
            {"its gap grown past its room, with text moved through it on the way",
             [bytes] {
                 const auto store = StoreOf(bytes, false);
                 store->Remove(0, 100);
                 store->Insert(7, QString(int(bytes), u'y'));
             }},
            {"the store widened to two bytes a unit",
             [bytes] { StoreOf(bytes, false)->Insert(5, QString(4096, QChar(0x4e2d))); }},
            {"a piece kept apart to undo, joined with another and let go",
             [bytes] {
                 const auto store = StoreOf(bytes, false);
                 TextStore::Piece piece = store->Copy(0, 200);
                 piece.Append(store->Copy(200, store->Size()));
                 TextStore::Piece moved(std::move(piece));
             }},
            {"a short piece moved from",
             [] {
                 const auto store = StoreOf(512, false);
                 auto from = std::make_unique<TextStore::Piece>(store->Copy(1, 10));
                 Keep(from.get());
                 TextStore::Piece to(std::move(*from));
                 from.reset();
             }},
            {"the undo history keeps the whole text, and lets it go",
             [bytes] {
                 const auto store = StoreOf(bytes, false);
                 layer::UndoHistory history;
                 history.Record(*store, 0, store->Size(), 0, layer::UndoHistory::Kind::Program, {});
                 history.Clear();
             }},
            {"the box's copy shared with the clipboard, let go by its last holder",
             [bytes] {
                 const auto store = StoreOf(bytes, false);
                 std::shared_ptr<const std::string> copy =
                     layer::SharedTextCopy(store->Bytes(0, store->Size(), "\n"));
                 std::shared_ptr<const std::string> served = copy;
                 copy.reset();
                 served.reset();
             }},
        });
    }
    const std::string wideMarker = WideMarker();
    const auto expectNothingWideLeft = [&wideMarker](const char* name,
                                                     const std::function<void()>& run) {
        SCOPED_TRACE(name);
        FreedBlocks freed(wideMarker);
        run();
        freed.Stop();
        EXPECT_GT(freed.Seen(), 0);
        EXPECT_EQ(freed.Holding(), 0);
    };
    expectNothingWideLeft("a store of two bytes a unit goes", [] { StoreOf(large, true); });
    expectNothingWideLeft("a store that widens",
                          [] { StoreOf(large, false)->Insert(5, QString(4096, QChar(0x4e2d))); });
    expectNothingWideLeft("a wide piece kept apart, joined and let go", [] {
        const auto store = StoreOf(large, true);
        TextStore::Piece piece = store->Copy(0, 100);
        piece.Append(store->Copy(100, store->Size()));
    });
}

// An in-memory file standing in for one of the CLI's streams.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes = "") : m_fd(memfd_create("stream", MFD_CLOEXEC)) {
        EXPECT_EQ(layer::store::WriteAll(m_fd, bytes), 0);
        lseek(m_fd, 0, SEEK_SET);
    }
    ~MemoryFile() { close(m_fd); }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

class CliKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/hushpad-wipe-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // No settings of the user's: the key comes from the key file.
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    int Run(std::vector<std::string> arguments, std::string_view input) {
        arguments.insert(arguments.begin(), "hushpad-cli");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        const MemoryFile in(input), out, err;
        return RunCli(static_cast<int>(argv.size()), argv.data(), in.Fd(), out.Fd(), err.Fd());
    }

    fs::path m_folder;
};

TEST_F(CliKeyTest, LeavesNoKeyAndNoPlaintextBehind) {
    // Longer than one read of a pipe, so a key file that is a pipe is read in pieces.
    const std::string& key = Repeated(100 * 1024);
    const std::string file = m_folder / "key";
    const std::string fifo = m_folder / "key-fifo";
    std::ofstream(file, std::ios::binary) << key;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string otherKey = "another key";
    std::ofstream(m_folder / "other-key", std::ios::binary) << otherKey;
    const std::string scrambled =
        *EncryptText(Repeated(200 * 1024), otherKey, StandardCipherTables());

    ExpectNothingLeft({
        {"key file",
         [&] {
             EXPECT_EQ(Run({"encrypt", "--key-file", file}, "some text"), 0);
         }},
        {"key file that is a pipe",
         [&] {
             std::thread writer([&] {
                 const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                 layer::store::WriteAll(fd, key);
                 close(fd);
             });
             EXPECT_EQ(Run({"encrypt", "--key-file", fifo}, "some text"), 0);
             writer.join();
         }},
        {"unscrambled text",
         [&] {
             EXPECT_EQ(Run({"decrypt", "--key-file", m_folder / "other-key"}, scrambled), 0);
         }},
    });
}

} // namespace
