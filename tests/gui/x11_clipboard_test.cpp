// The X11 clipboard's rules, in-process: an owner that exits is no change but a clear on purpose
// is, one deadline per change however many pieces come, a cap on the size, only the newest owner
// read, and a copy given up changes nothing and says so once.
//
// These rules are the layer's own X11 reader's, and an in-process test has no X server: a fake
// stands in for the X server's side (FakeSelectionLink), and the test plays the owners through
// it. The reader itself, the window and its text box are the real ones; the real X server's side
// is tested end to end (tests/e2e/hostile-owner.sh, clipboard-bytes.sh).
#include "gui_fixture.h"

#include "platform/clipboard/x11_clipboard.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

using layer::x11::OwnerNews;
using layer::x11::PropertyValue;
using layer::x11::Ticket;

namespace {

constexpr std::uint32_t INCR = 100;
constexpr std::uint32_t UTF8 = 101;
constexpr auto DEADLINE = std::chrono::milliseconds(300);
constexpr std::size_t CAP = 1 << 20;

class FakeSelectionLink final : public layer::x11::SelectionLink {
public:
    struct Property {
        std::uint32_t type = UTF8;
        std::uint8_t format = 8;
        std::string bytes;
    };

    // The test's side: what owners do.
    void Tell(OwnerNews news) { m_events->OwnerChanged(news); }
    void Answer(Ticket ticket, const Property& property) {
        m_properties[ticket] = property;
        m_events->Answered(ticket, true);
    }
    void Refuse(Ticket ticket) { m_events->Answered(ticket, false); }
    void AnnounceIncr(Ticket ticket) { Answer(ticket, {INCR, 32, std::string(4, '\0')}); }
    void Piece(Ticket ticket, const std::string& bytes) {
        m_properties[ticket] = {UTF8, 8, bytes};
        m_events->PieceReady(ticket);
    }

    // What the reader did: the requests for the clipboard's text, and for the primary
    // selection's.
    std::vector<Ticket> requests;
    std::vector<Ticket> primaryRequests;
    std::vector<Ticket> dropped;
    Ticket Last() const { return requests.empty() ? 0 : requests.back(); }
    bool Live(Ticket ticket) const {
        return std::find(dropped.begin(), dropped.end(), ticket) == dropped.end();
    }
    // Whether the reader deleted the property, asking for the next piece.
    bool Taken(Ticket ticket) const { return !m_properties.count(ticket); }
    // What the program took the clipboard, and the primary selection, with, to serve.
    std::shared_ptr<const std::string> served;
    std::shared_ptr<const std::string> primaryServed;

    OwnerNews owner = OwnerNews::Cleared;
    // Whether the program's copy before was still held anywhere when it took the clipboard for
    // the next one.
    std::weak_ptr<const std::string> lastServed;
    bool lastServedAliveAtOwn = false;

private:
    void Start(layer::x11::SelectionEvents& events) override { m_events = &events; }
    OwnerNews CurrentOwner() override { return owner; }
    std::uint32_t IncrAtom() const override { return INCR; }
    void Request(Ticket ticket, layer::x11::Selection selection) override {
        (selection == layer::x11::Selection::Primary ? primaryRequests : requests)
            .push_back(ticket);
    }
    PropertyValue Take(Ticket ticket, std::uint32_t length) override {
        const auto found = m_properties.find(ticket);
        if (found == m_properties.end())
            return {};
        m_read = found->second;
        const std::size_t limit = std::size_t{length} * 4;
        const std::size_t after = m_read.bytes.size() > limit ? m_read.bytes.size() - limit : 0;
        m_read.bytes.resize(m_read.bytes.size() - after);
        if (after == 0)
            m_properties.erase(found);
        return {m_read.type, m_read.format, m_read.bytes, static_cast<std::uint32_t>(after)};
    }
    void Drop(Ticket ticket) override {
        dropped.push_back(ticket);
        m_properties.erase(ticket);
    }
    void Own(layer::x11::Selection selection, std::shared_ptr<const std::string> bytes,
             layer::clipboard::CopyMark) override {
        if (selection == layer::x11::Selection::Clipboard)
            lastServedAliveAtOwn = !lastServed.expired();
        (selection == layer::x11::Selection::Primary ? primaryServed : served) = std::move(bytes);
        lastServed = served;
    }
    void LetCopyGo(layer::x11::Selection selection) override {
        if (selection == layer::x11::Selection::Clipboard)
            served.reset();
    }

    layer::x11::SelectionEvents* m_events = nullptr;
    std::map<Ticket, Property> m_properties;
    Property m_read;
};

class X11ClipboardTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        UseFakeLink(OwnerNews::Cleared);
    }

    void TearDown() override {
        GuiTest::TearDown();
        AfxUseClipboardBackend(nullptr);
    }

    void UseFakeLink(OwnerNews owner) {
        auto link = std::make_unique<FakeSelectionLink>();
        m_link = link.get();
        m_link->owner = owner;
        AfxUseClipboardBackend(
            std::make_unique<layer::x11::X11Clipboard>(std::move(link), DEADLINE, CAP));
    }

    // Another program takes the clipboard; returns the reader's request for its text.
    Ticket NewOwner() {
        const std::size_t before = m_link->requests.size();
        m_link->Tell(OwnerNews::NewOwner);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_link->requests.size() > before; }, 5000));
        return m_link->Last();
    }

    // Another program copies text, and answers at once.
    void Copied(const std::string& text) { m_link->Answer(NewOwner(), {UTF8, 8, text}); }

    // Waits until the reader has given its request up.
    bool GivenUp(Ticket ticket) {
        return QTest::qWaitFor([&] { return !m_link->Live(ticket); }, 5000);
    }

    FakeSelectionLink* m_link = nullptr;
};

int Lines(const std::string& text, const std::string& line) {
    int count = 0;
    for (std::size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size())
        ++count;
    return count;
}

} // namespace

TEST_F(X11ClipboardTest, AnOwnerThatExitsLeavesTheBoxAndAClearOnPurposeEmptiesIt) {
    Start();
    Copied("copied\nhere");
    EXPECT_EQ(Text(), "copied\r\nhere");

    m_link->Tell(OwnerNews::OwnerGone);
    EXPECT_EQ(Text(), "copied\r\nhere") << "nobody copied";

    Copied("secret");
    EXPECT_EQ(Text(), "secret");
    m_link->Tell(OwnerNews::Cleared);
    EXPECT_EQ(Text(), "") << "a clear is a change with no text";

    // An owner that has no text to give (an image): a change with no text.
    SetText("typed");
    m_link->Refuse(NewOwner());
    EXPECT_EQ(Text(), "");
}

TEST_F(X11ClipboardTest, TextInPiecesComesWholeWithinOneDeadline) {
    Start();
    const Ticket ticket = NewOwner();
    m_link->AnnounceIncr(ticket);
    for (const char* piece : {"first \xff piece\n", "second", " and last"}) {
        ASSERT_TRUE(m_link->Taken(ticket)) << "the reader asks for each piece";
        m_link->Piece(ticket, piece);
    }
    EXPECT_EQ(Text(), "") << "not before the end";
    m_link->Piece(ticket, "");
    EXPECT_EQ(Text(), "first \xff piece\r\nsecond and last");
    EXPECT_FALSE(m_link->Live(ticket)) << "its window goes";
}

TEST_F(X11ClipboardTest, ACopyThatDoesNotArriveWholeChangesNothingAndSaysSoOnce) {
    struct Case {
        const char* what;
        std::function<void(FakeSelectionLink&, Ticket)> owner;
        const char* why;
    };
    const Case cases[] = {
        {"an owner that never answers", [](FakeSelectionLink&, Ticket) {}, "did not arrive"},
        {"an announcement of pieces that never come",
         [](FakeSelectionLink& link, Ticket ticket) { link.AnnounceIncr(ticket); },
         "did not arrive"},
        {"pieces that come in time each, but not all within one deadline",
         [](FakeSelectionLink& link, Ticket ticket) {
             link.AnnounceIncr(ticket);
             QElapsedTimer clock;
             clock.start();
             while (link.Live(ticket) && clock.elapsed() < 10 * DEADLINE.count()) {
                 link.Piece(ticket, "more");
                 QTest::qWait(DEADLINE.count() / 6);
             }
             EXPECT_LT(clock.elapsed(), 5 * DEADLINE.count()) << "one deadline for all pieces";
         },
         "did not arrive"},
        {"a text over the cap at once",
         [](FakeSelectionLink& link, Ticket ticket) {
             link.Answer(ticket, {UTF8, 8, std::string(CAP + 1, 'x')});
         },
         "larger than"},
        {"an announcement over the cap",
         [](FakeSelectionLink& link, Ticket ticket) {
             std::string size(4, '\0');
             const std::uint32_t announced = CAP + 1;
             std::memcpy(size.data(), &announced, 4);
             link.Answer(ticket, {INCR, 32, size});
         },
         "larger than"},
        {"pieces that grow over the cap",
         [](FakeSelectionLink& link, Ticket ticket) {
             link.AnnounceIncr(ticket);
             for (int i = 0; i < 5 && link.Live(ticket); ++i)
                 link.Piece(ticket, std::string(CAP / 4, 'x'));
         },
         "larger than"},
        {"text in 16-bit units",
         [](FakeSelectionLink& link, Ticket ticket) {
             link.Answer(ticket, {UTF8, 16, "ab"});
         },
         "not text"},
        {"an answer without its property",
         [](FakeSelectionLink& link, Ticket ticket) {
             link.Answer(ticket, {0, 0, ""});
         },
         "not text"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Copied("kept");
        ASSERT_EQ(Text(), "kept");
        testing::internal::CaptureStderr();
        const Ticket ticket = NewOwner();
        c.owner(*m_link, ticket);
        const bool givenUp = GivenUp(ticket);
        // Anything the owner still does with its request goes nowhere.
        m_link->Piece(ticket, "late");
        m_link->Answer(ticket, {UTF8, 8, "late"});
        QTest::qWait(DEADLINE.count() * 3 / 2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(givenUp);
        EXPECT_EQ(Text(), "kept");
        EXPECT_EQ(Lines(said, "ignored a copy to the clipboard"), 1) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
}

TEST_F(X11ClipboardTest, OnlyTheNewestOwnerIsRead) {
    WriteSettings("\"AutoCopy\"=dword:00000000\n");
    Start();
    // Changes that come in one go start one read, of the last.
    for (int i = 0; i < 100; ++i)
        m_link->Tell(OwnerNews::NewOwner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_link->requests.empty(); }, 5000));
    QTest::qWait(10);
    EXPECT_EQ(m_link->requests.size(), 1u);

    // A new owner while the last one is still sending: its read is dropped, and what it sends
    // later changes nothing.
    const Ticket old = m_link->Last();
    m_link->AnnounceIncr(old);
    m_link->Piece(old, "old, half");
    const Ticket newest = NewOwner();
    EXPECT_FALSE(m_link->Live(old));
    m_link->Piece(old, "old, the rest");
    m_link->Piece(old, "");
    EXPECT_EQ(Text(), "");
    m_link->Answer(newest, {UTF8, 8, "newest"});
    EXPECT_EQ(Text(), "newest");

    // The program's own copy is the newest of all.
    const Ticket overtaken = NewOwner();
    SetText("mine");
    Click(IDC_COPY);
    EXPECT_FALSE(m_link->Live(overtaken));
    m_link->Answer(overtaken, {UTF8, 8, "too late"});
    EXPECT_EQ(Text(), "mine");
}

TEST_F(X11ClipboardTest, TheProgramsOwnCopyIsReportedOnceAtOnce) {
    WriteSettings("\"AutoCopy\"=dword:00000000\n");
    Start();
    SetText("own text");
    QSignalSpy edits(TextBox(), &TextView::Changed);
    Click(IDC_COPY);
    ASSERT_TRUE(m_link->served);
    EXPECT_EQ(*m_link->served, "own text") << "it serves its copy";
    EXPECT_EQ(Text(), "own text");
    // The X server's word of it comes later, and is no news.
    m_link->Tell(OwnerNews::OwnCopy);
    QTest::qWait(10);
    EXPECT_TRUE(m_link->requests.empty());
    EXPECT_EQ(Text(), "own text");
    EXPECT_EQ(edits.count(), 0) << "Auto Paste found its own text in the box";
}

// Each change comes with who made it: the program's copy with the very bytes it was given (the
// ones Text() and OwnCopy() give, until another program copies), another program's without,
// even where it copies the same bytes.
TEST_F(X11ClipboardTest, EachChangeSaysWhoMadeItAndTheProgramsCopyCarriesItsBytes) {
    using layer::clipboard::Change;
    using layer::clipboard::News;
    auto link = std::make_unique<FakeSelectionLink>();
    FakeSelectionLink& owners = *link;
    layer::x11::X11Clipboard clipboard(std::move(link), DEADLINE, CAP);
    std::vector<News> heard;
    clipboard.SetListener([&](const News& news) { heard.push_back(news); });

    const auto mine = std::make_shared<const std::string>("mine\nto keep");
    clipboard.SetText(mine, layer::clipboard::CopyMark::None);
    ASSERT_EQ(heard.size(), 1u) << "at once, inside SetText";
    EXPECT_EQ(heard[0].change, Change::Copied);
    EXPECT_EQ(heard[0].ownCopy, mine) << "the very bytes";
    EXPECT_EQ(clipboard.OwnCopy(), mine);
    EXPECT_EQ(&clipboard.Text(), mine.get()) << "not a copy of them";
    EXPECT_EQ(owners.served, mine) << "it serves those very bytes";
    owners.Tell(OwnerNews::OwnCopy);
    EXPECT_EQ(heard.size(), 1u) << "the X server's word of it is no news";

    owners.Tell(OwnerNews::NewOwner);
    EXPECT_EQ(clipboard.OwnCopy(), nullptr) << "another program holds the clipboard now";
    EXPECT_EQ(clipboard.Text(), *mine) << "until its text is in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owners.requests.empty(); }, 5000));
    owners.Answer(owners.Last(), {UTF8, 8, *mine});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].change, Change::Copied);
    EXPECT_EQ(heard[1].ownCopy, nullptr) << "the same bytes, from another program";
    EXPECT_EQ(clipboard.Text(), *mine);

    owners.Tell(OwnerNews::Cleared);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].change, Change::Cleared);
    EXPECT_EQ(heard[2].ownCopy, nullptr);
}

// Before the program copies, the clipboard lets go of the text it holds, the program's own copy
// (served no more) or another program's: the old copy and the new one are never held at once.
TEST_F(X11ClipboardTest, TheLastTextGoesBeforeTheNextCopy) {
    auto link = std::make_unique<FakeSelectionLink>();
    FakeSelectionLink& owners = *link;
    layer::x11::X11Clipboard clipboard(std::move(link), DEADLINE, CAP);
    auto mine = std::make_shared<const std::string>("mine");
    const std::weak_ptr<const std::string> held = mine;
    clipboard.SetText(std::move(mine), layer::clipboard::CopyMark::None);
    clipboard.LetTextGo();
    EXPECT_TRUE(held.expired()) << "neither the backend nor the owner holds it";
    EXPECT_EQ(clipboard.OwnCopy(), nullptr);
    EXPECT_EQ(clipboard.Text(), "");

    owners.Tell(OwnerNews::NewOwner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owners.requests.empty(); }, 5000));
    owners.Answer(owners.Last(), {UTF8, 8, "theirs"});
    ASSERT_EQ(clipboard.Text(), "theirs");
    clipboard.LetTextGo();
    EXPECT_EQ(clipboard.Text(), "") << "another program's text as it was read";
}

// The window's copies: Auto Copy after Encrypt! and Decrypt!, and Copy.
TEST_F(X11ClipboardTest, EachCopyIsMadeOnceTheOneBeforeIsGone) {
    WriteSettings("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000001\n");
    Start();
    SetText("a text to copy");
    for (const int button : {IDC_ENCRYPT, IDC_DECRYPT, IDC_ENCRYPT}) {
        Click(button);
        ASSERT_NE(m_link->served, nullptr);
        EXPECT_FALSE(m_link->lastServedAliveAtOwn) << "button " << button;
    }
    EXPECT_EQ(*m_link->served, Encrypted("a text to copy", SHIPPED_DEFAULT_KEY));
}

TEST_F(X11ClipboardTest, TextOnTheClipboardAtStartArrivesAsAChange) {
    UseFakeLink(OwnerNews::NewOwner);
    Start();
    EXPECT_EQ(Text(), "") << "nothing waits for the owner";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_link->requests.empty(); }, 5000));
    m_link->Answer(m_link->Last(), {UTF8, 8, "there before"});
    EXPECT_EQ(Text(), "there before");
}

TEST_F(X11ClipboardTest, ACommandOnTheClipboardWaitsForTheCopyUnderWay) {
    Start();
    // What the text box held when the command ran, and whether it ran.
    std::optional<std::string> seen;
    const auto command = [&] { seen = Text(); };
    const auto ran = [&] { return QTest::qWaitFor([&] { return seen.has_value(); }, 5000); };

    layer::clipboard::AfterCopyArrives(command);
    ASSERT_TRUE(ran()) << "nothing is being read: at once";

    // A copy under way: the command sees its text.
    seen.reset();
    const Ticket ticket = NewOwner();
    layer::clipboard::AfterCopyArrives(command);
    QTest::qWait(DEADLINE.count() / 3);
    EXPECT_FALSE(seen) << "not before the text is in";
    m_link->AnnounceIncr(ticket);
    m_link->Piece(ticket, "in pieces");
    m_link->Piece(ticket, "");
    ASSERT_TRUE(ran());
    EXPECT_EQ(*seen, "in pieces");

    // An owner that never answers holds a command for one deadline, and so does a stream of
    // new owners.
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "new owners all the while" : "an owner that never answers");
        seen.reset();
        testing::internal::CaptureStderr();
        NewOwner();
        QElapsedTimer clock;
        clock.start();
        layer::clipboard::AfterCopyArrives(command);
        while (!seen && clock.elapsed() < 10 * DEADLINE.count()) {
            if (stream)
                m_link->Tell(OwnerNews::NewOwner);
            QTest::qWait(DEADLINE.count() / 10);
        }
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, "in pieces");
        EXPECT_LT(clock.elapsed(), 3 * DEADLINE.count());
    }
}

namespace {

// A middle click on the box at the place of a character.
void MiddleClick(TextView* box, qsizetype position) {
    box->SetSelection(position, position);
    const QRect caret = box->CaretRect();
    QTest::mouseClick(box->viewport(), Qt::MiddleButton, Qt::NoModifier,
                      QPoint(caret.left(), caret.center().y()));
}

} // namespace

// A middle click pastes the primary selection where it was clicked, byte for byte as the
// clipboard's text comes (its LF a line break, a byte that is not UTF-8 kept), read by the same
// reader, in pieces too; a newer click overtakes an older one, and an edit in between makes the
// paste moot.
TEST_F(X11ClipboardTest, AMiddleClickPastesThePrimarySelectionWhereItWasClicked) {
    WriteSettings("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n");
    Start();
    m_window->ShowWindow(SW_SHOW);
    SetText("left right");
    MiddleClick(TextBox(), 5);
    ASSERT_EQ(m_link->primaryRequests.size(), 1u) << "the primary selection's owner is asked";
    EXPECT_TRUE(m_link->requests.empty()) << "not the clipboard's";
    EXPECT_EQ(TextBox()->CaretPosition(), 5) << "the caret goes there at once";
    EXPECT_EQ(Text(), "left right") << "the text follows when it comes";
    m_link->Answer(m_link->primaryRequests.back(), {UTF8, 8, "caf\xe9\nnew "});
    EXPECT_EQ(Text(), "left caf\xe9\r\nnew right");
    EXPECT_EQ(ClipboardText(), "") << "the clipboard is not touched";

    // In pieces; and a second click before the first one's text came.
    SetText("ab");
    MiddleClick(TextBox(), 1);
    const Ticket overtaken = m_link->primaryRequests.back();
    MiddleClick(TextBox(), 2);
    const Ticket newest = m_link->primaryRequests.back();
    EXPECT_FALSE(m_link->Live(overtaken));
    m_link->Answer(overtaken, {UTF8, 8, "late"});
    m_link->AnnounceIncr(newest);
    m_link->Piece(newest, "in ");
    m_link->Piece(newest, "pieces");
    m_link->Piece(newest, "");
    EXPECT_EQ(Text(), "abin pieces");

    // Typed into meanwhile: the paste would land somewhere the user no longer looks.
    SetText("ab");
    MiddleClick(TextBox(), 1);
    QTest::keyClicks(TextBox(), "x");
    m_link->Answer(m_link->primaryRequests.back(), {UTF8, 8, "late"});
    EXPECT_EQ(Text(), "axb");
}

// An owner of the primary selection that breaks the rules is given up as the clipboard's owner
// is, with one line on stderr, and nothing is pasted, also when it answers late. (That the
// window goes on answering meanwhile is tests/e2e/primary-selection.sh's, with a real owner.)
TEST_F(X11ClipboardTest, APrimarySelectionThatDoesNotArriveIsGivenUpOnce) {
    struct Case {
        const char* what;
        std::function<void(FakeSelectionLink&, Ticket)> owner;
        const char* why;
    };
    const Case cases[] = {
        {"an owner that never answers", [](FakeSelectionLink&, Ticket) {}, "did not arrive"},
        {"pieces announced that never come",
         [](FakeSelectionLink& link, Ticket ticket) { link.AnnounceIncr(ticket); },
         "did not arrive"},
        {"a text over the cap",
         [](FakeSelectionLink& link, Ticket ticket) {
             link.Answer(ticket, {UTF8, 8, std::string(CAP + 1, 'x')});
         },
         "larger than"},
        {"text in 16-bit units",
         [](FakeSelectionLink& link, Ticket ticket) {
             link.Answer(ticket, {UTF8, 16, "ab"});
         },
         "not text"},
    };
    WriteSettings("\"AutoPaste\"=dword:00000000\n\"AutoCopy\"=dword:00000000\n");
    Start();
    m_window->ShowWindow(SW_SHOW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText("kept");
        testing::internal::CaptureStderr();
        MiddleClick(TextBox(), 4);
        const Ticket ticket = m_link->primaryRequests.back();
        c.owner(*m_link, ticket);
        const bool givenUp = GivenUp(ticket);
        m_link->Answer(ticket, {UTF8, 8, "late"});
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(givenUp);
        EXPECT_EQ(Text(), "kept");
        EXPECT_EQ(Lines(said, "ignored the primary selection"), 1) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
}
