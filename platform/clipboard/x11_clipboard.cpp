/*
 * Follows the X11 clipboard and reads the primary selection on request, both as transfers over one
 * SelectionLink that advance as events come in. News of another owner queues a read; the link then
 * calls Answered and PieceReady with a ticket, the matching transfer turns each call into a step,
 * and the step says whether to take more, wait or finish. Clipboard reads end in the base class's
 * held text and reports, primary reads in a callback with a timer of their own. Both draw tickets
 * from one counter, so an event for a dropped read matches neither and is ignored.
 */
#include "platform/clipboard/x11_clipboard.h"
#include "common/translation.h"

#include <QTimer>

#include <utility>

namespace layer::x11 {

using clipboard::Change;
using Step = SelectionTransfer::Step;

X11Clipboard::X11Clipboard(std::unique_ptr<SelectionLink> link, std::chrono::milliseconds deadline,
                           std::size_t maxBytes)
    : ReadingBackend(deadline, maxBytes), m_link(std::move(link)) {
    // Started once per read and not restarted by arriving pieces, so the whole primary text has to
    // fit within the deadline.
    m_primaryDeadline.setSingleShot(true);
    m_primaryDeadline.setInterval(deadline);
    m_primaryDeadline.callOnTimeout([this, deadline] {
        GiveUpPrimary(Format(Tr("its text did not arrive within %lld ms"),
                             static_cast<long long>(deadline.count())));
    });
    m_link->Start(*this);
    // A text that was on the clipboard before the program started arrives as a change.
    if (m_link->CurrentOwner() == OwnerNews::NewOwner)
        OwnerChanged(OwnerNews::NewOwner);
}

X11Clipboard::~X11Clipboard() {
    Abandon();
    DropPrimaryRead();
    m_link->HandOver();
}

void X11Clipboard::SetText(std::shared_ptr<const std::string> bytes, clipboard::CopyMark mark) {
    // The program is the newest owner: nothing another one still sends matters.
    Abandon();
    // This has to come before the next line moves the pointer away, or HoldOwnCopy could be given
    // null.
    HoldOwnCopy(bytes);
    m_link->Own(Selection::Clipboard, std::move(bytes), mark);
    Report(Change::Copied);
}

void X11Clipboard::LetTextGo() {
    if (OwnCopy())
        m_link->LetCopyGo(Selection::Clipboard);
    ReadingBackend::LetTextGo();
}

void X11Clipboard::OfferPrimary(std::shared_ptr<const std::string> bytes) {
    // Served as the program's copies are, byte for byte.
    m_link->Own(Selection::Primary, std::move(bytes), clipboard::CopyMark::None);
}

// The callback runs only when a transfer ends, with an empty string if there was no text. A read
// that is replaced, times out, is too large or is broken never calls it.
void X11Clipboard::ReadPrimary(std::function<void(const std::string&)> then) {
    // Only the newest read counts.
    DropPrimaryRead();
    m_primaryRead.emplace(PrimaryRead{
        ++m_lastTicket, SelectionTransfer(m_link->IncrAtom(), MaxBytes()), std::move(then)});
    m_primaryDeadline.start();
    m_link->Request(m_primaryRead->ticket, Selection::Primary);
}

// Needs m_primaryRead to be set, which both callers check. The loop keeps taking properties until
// the transfer asks for something else.
void X11Clipboard::AdvancePrimary(Step step) {
    while (step == Step::ReadProperty) {
        const PropertyValue value =
            m_link->Take(m_primaryRead->ticket, m_primaryRead->transfer.ReadLength());
        step = m_primaryRead->transfer.Took(value);
    }
    switch (step) {
    case Step::Wait:
    case Step::ReadProperty:
        return;
    case Step::Text:
    case Step::NoText: {
        std::string text = step == Step::Text ? m_primaryRead->transfer.TakeText() : std::string();
        // Moved out first because dropping the read destroys it. The drop comes before the call so
        // that a callback which starts another ReadPrimary does not have its new read dropped
        // here.
        const std::function<void(const std::string&)> then = std::move(m_primaryRead->then);
        DropPrimaryRead();
        then(text);
        return;
    }
    case Step::TooLarge:
        // Shifting by 20 turns bytes into whole MiB, rounding down: 67108864 becomes 64.
        GiveUpPrimary(Format(Tr("its text is larger than %zu MiB"), MaxBytes() >> 20));
        return;
    case Step::Broken:
        GiveUpPrimary(Tr("what its owner sent is not text"));
        return;
    }
}

void X11Clipboard::GiveUpPrimary(const std::string& why) {
    if (!m_primaryRead)
        return;
    DropPrimaryRead();
    clipboard::SayPrimaryIgnored(why);
}

void X11Clipboard::DropPrimaryRead() {
    m_primaryDeadline.stop();
    if (m_primaryRead) {
        m_link->Drop(m_primaryRead->ticket);
        m_primaryRead.reset();
    }
}

void X11Clipboard::WhenSettled(std::function<void()> then) {
    // A copy made just before: its news may still wait on the connection.
    m_link->CatchUp();
    // With no read underway the callback runs before this method returns.
    if (!IsReading())
        then();
    else
        Wait(std::move(then));
}

void X11Clipboard::OwnerChanged(OwnerNews news) {
    Abandon();
    switch (news) {
    case OwnerNews::OwnCopy:
        // Reported when it was made. The X server's word comes after any other program's
        // copy from before it, whose read ends here.
        Settled();
        return;
    case OwnerNews::NewOwner:
        OwnCopyGone();
        // The deadline already runs while the read is queued. Nothing is reported yet; Advance
        // does that once the outcome is known.
        StartDeadline();
        ReadLater();
        return;
    case OwnerNews::Cleared:
        Hold({});
        Report(Change::Cleared);
        return;
    case OwnerNews::OwnerGone:
        // X11 empties the clipboard with its owner; the text box keeps what it has.
        Hold({});
        Report(Change::OwnerGone);
        return;
    }
}

void X11Clipboard::ReadLater() {
    if (m_readDue)
        return;
    m_readDue = true;
    QTimer::singleShot(0, &m_context, [this] {
        // DropRead clears the flag but cannot recall a queued call. If a read is dropped and
        // another queued before the event loop turns, two calls are waiting: the first finds the
        // flag true, clears it and starts the read, the second finds it false and does nothing.
        if (std::exchange(m_readDue, false))
            StartRead();
    });
}

void X11Clipboard::StartRead() {
    // The ticket is stored before the request goes out, so that an answer finds its read.
    m_read.emplace(Read{++m_lastTicket, SelectionTransfer(m_link->IncrAtom(), MaxBytes())});
    m_link->Request(m_read->ticket, Selection::Clipboard);
}

void X11Clipboard::Answered(Ticket ticket, bool hasProperty) {
    if (m_read && m_read->ticket == ticket)
        Advance(m_read->transfer.Answered(hasProperty));
    else if (m_primaryRead && m_primaryRead->ticket == ticket)
        AdvancePrimary(m_primaryRead->transfer.Answered(hasProperty));
}

void X11Clipboard::PieceReady(Ticket ticket) {
    if (m_read && m_read->ticket == ticket)
        Advance(m_read->transfer.PieceReady());
    else if (m_primaryRead && m_primaryRead->ticket == ticket)
        AdvancePrimary(m_primaryRead->transfer.PieceReady());
}

void X11Clipboard::Advance(Step step) {
    while (step == Step::ReadProperty) {
        const PropertyValue value = m_link->Take(m_read->ticket, m_read->transfer.ReadLength());
        step = m_read->transfer.Took(value);
    }
    switch (step) {
    case Step::Wait:
    case Step::ReadProperty:
        return;
    case Step::Text: {
        // The text has to leave the transfer before the read holding it is given up.
        std::string text = m_read->transfer.TakeText();
        Abandon();
        Hold(std::move(text));
        Report(Change::Copied);
        return;
    }
    case Step::NoText:
        // A copy of something that is not text (an image): a change that leaves no text.
        Abandon();
        Hold({});
        Report(Change::Copied);
        return;
    case Step::TooLarge:
        GiveUpTooLarge();
        return;
    case Step::Broken:
        GiveUp(Tr("what its owner sent is not text"));
        return;
    }
}

// Also calls off a read that is queued but not begun. The link is told the ticket before reset
// destroys it.
void X11Clipboard::DropRead() {
    m_readDue = false;
    if (m_read) {
        m_link->Drop(m_read->ticket);
        m_read.reset();
    }
}

} // namespace layer::x11
