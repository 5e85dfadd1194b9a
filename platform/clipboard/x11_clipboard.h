// The clipboard on X11: XFixes tells why it changed, and the layer reads the owner's text
// itself, byte for byte (Qt would decode it on the way, and waits on the owner in the UI
// thread). The read is a state machine driven by the event loop: the owner gets one deadline
// per change, however many pieces it sends, and a cap on the size; only the newest owner is
// read. What the program copies it serves itself, from a thread and a connection of their own
// (x11_selection_server.h).
//
// The rules live in X11Clipboard; the X server is behind SelectionLink, so that in-process tests
// can play a rule-breaking owner with a fake link.
#pragma once

#include "platform/clipboard/reading_backend.h"
#include "platform/clipboard/selection_transfer.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace layer::x11 {

// One request for the owner's text; a later request never takes an earlier one's answer.
using Ticket = std::uint64_t;

enum class OwnerNews {
    NewOwner,  // another program copied
    OwnCopy,   // this program copied (and serves it)
    Cleared,   // the owner was set to none on purpose
    OwnerGone, // the owner's window or connection went
};

// Which selection a request reads: the clipboard, or the primary selection (what a middle click
// pastes).
enum class Selection { Clipboard, Primary };

// What the X server reports, as the reader needs it.
class SelectionEvents {
public:
    virtual void OwnerChanged(OwnerNews news) = 0;
    // The owner answered the request: with the text's property, or without (no such text).
    virtual void Answered(Ticket ticket, bool hasProperty) = 0;
    // The owner put the next piece of a text in pieces into the request's property.
    virtual void PieceReady(Ticket ticket) = 0;

protected:
    ~SelectionEvents() = default;
};

// The X server's side of the clipboard. Reports come from the event loop, never from inside
// a call of the reader's.
class SelectionLink {
public:
    virtual ~SelectionLink() = default;

    // From now on reports go to events.
    virtual void Start(SelectionEvents& events) = 0;
    // Who holds the clipboard now, as the news of its taking it.
    virtual OwnerNews CurrentOwner() = 0;
    virtual std::uint32_t IncrAtom() const = 0;
    // Asks the selection's owner for its text as UTF-8, into a property of a window of the
    // request's own.
    virtual void Request(Ticket ticket, Selection selection) = 0;
    // Reads at most length 4-byte units of the request's property and deletes it when read
    // whole. The bytes stay valid until the next call.
    virtual PropertyValue Take(Ticket ticket, std::uint32_t length) = 0;
    // Ends the request: whatever its owner still sends goes nowhere.
    virtual void Drop(Ticket ticket) = 0;
    // Takes the selection for the program's copy: these bytes, marked as told, are served to
    // every program that asks until another one takes it. They are shared, not copied.
    virtual void Own(Selection selection, std::shared_ptr<const std::string> bytes,
                     clipboard::CopyMark mark) = 0;
    // Lets the bytes of the program's copy go (once the transfers under way have them all),
    // keeping the selection: a program that asks is refused until the next Own.
    virtual void LetCopyGo(Selection selection) { (void)selection; }
    // The program ends: the desktop's clipboard manager, where one runs, is asked to keep the
    // program's copy, and served it, for a bounded time. No reports come any more.
    virtual void HandOver() {}
    // Reports now what the X server has sent so far, unless a report is under way.
    virtual void CatchUp() {}
};

// How long an owner has to deliver the whole text of one change.
constexpr std::chrono::milliseconds ANSWER_DEADLINE{2000};

class X11Clipboard final : public clipboard::ReadingBackend, private SelectionEvents {
public:
    explicit X11Clipboard(std::unique_ptr<SelectionLink> link,
                          std::chrono::milliseconds deadline = ANSWER_DEADLINE,
                          std::size_t maxBytes = clipboard::MAX_TEXT_BYTES);
    ~X11Clipboard() override;

    void SetText(std::shared_ptr<const std::string> bytes, clipboard::CopyMark mark) override;
    void LetTextGo() override;
    void WhenSettled(std::function<void()> then) override;
    bool HasPrimarySelection() const override { return true; }
    void OfferPrimary(std::shared_ptr<const std::string> bytes) override;
    void ReadPrimary(std::function<void(const std::string&)> then) override;

private:
    void OwnerChanged(OwnerNews news) override;
    void Answered(Ticket ticket, bool hasProperty) override;
    void PieceReady(Ticket ticket) override;

    bool IsReading() const override { return m_read || m_readDue; }
    void DropRead() override;
    void ReadLater();
    void StartRead();
    void Advance(SelectionTransfer::Step step);
    // The primary selection's read, apart from the clipboard's, by the same rules.
    void AdvancePrimary(SelectionTransfer::Step step);
    void GiveUpPrimary(const std::string& why);
    void DropPrimaryRead();

    struct Read {
        Ticket ticket;
        SelectionTransfer transfer;
    };
    struct PrimaryRead {
        Ticket ticket;
        SelectionTransfer transfer;
        std::function<void(const std::string&)> then;
    };

    std::unique_ptr<SelectionLink> m_link;
    std::optional<Read> m_read;
    std::optional<PrimaryRead> m_primaryRead;
    QTimer m_primaryDeadline;
    Ticket m_lastTicket = 0;
    // Changes of owner that come in one batch start one read, of the newest.
    bool m_readDue = false;
    // What the one-shot timers of ReadLater belong to.
    QObject m_context;
};

// The link to the X server Qt runs on, over a connection of the layer's own; null when Qt does
// not run on X11 or the server cannot be reached.
std::unique_ptr<SelectionLink> ConnectSelectionLink();

} // namespace layer::x11
