#include "platform/clipboard/x11_clipboard.h"

#include "platform/clipboard/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

namespace layer::x11 {

using clipboard::Change;
using Step = SelectionTransfer::Step;

X11Clipboard::X11Clipboard(std::unique_ptr<SelectionLink> link, std::chrono::milliseconds deadline,
                           std::size_t maxBytes)
    : m_link(std::move(link)), m_maxBytes(maxBytes) {
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadline);
    m_deadline.callOnTimeout([this, deadline] {
        GiveUp("its text did not arrive within " + std::to_string(deadline.count()) + " ms");
    });
    m_waitLimit.setSingleShot(true);
    m_waitLimit.setInterval(deadline);
    m_waitLimit.callOnTimeout([this] { Settled(); });
    m_link->Start(*this);
    // A text that was on the clipboard before the program started arrives as a change.
    if (m_link->CurrentOwner() == OwnerNews::NewOwner)
        OwnerChanged(OwnerNews::NewOwner);
}

X11Clipboard::~X11Clipboard() {
    Abandon();
}

void X11Clipboard::SetText(std::string_view bytes, clipboard::CopyMark mark) {
    TakeText(std::string(bytes), mark);
}

void X11Clipboard::TakeText(std::string bytes, clipboard::CopyMark mark) {
    // The program is the newest owner: nothing another one still sends matters.
    Abandon();
    // The old text goes now (moved onto, a string would hand its storage to bytes).
    m_text.swap(bytes);
    std::string().swap(bytes);
    m_ownCopy = true;
    QGuiApplication::clipboard()->setMimeData(layer::TextData(m_text, mark), QClipboard::Clipboard);
    Report(Change::Copied);
    Settled();
}

void X11Clipboard::WhenSettled(std::function<void()> then) {
    // A copy made just before: its news may still wait on the connection.
    m_link->CatchUp();
    if (!m_read && !m_readDue) {
        then();
        return;
    }
    m_waiting.push_back(std::move(then));
    if (!m_waitLimit.isActive())
        m_waitLimit.start();
}

void X11Clipboard::Settled() {
    m_waitLimit.stop();
    for (const std::function<void()>& then : std::exchange(m_waiting, {}))
        then();
}

void X11Clipboard::OwnerChanged(OwnerNews news) {
    if (news == OwnerNews::OwnCopy) {
        // Reported when it was made. The X server's word comes after any other program's
        // copy from before it, whose read ends here.
        Abandon();
        Settled();
        return;
    }
    Abandon();
    m_ownCopy = false;
    switch (news) {
    case OwnerNews::NewOwner:
        m_deadline.start();
        ReadLater();
        return;
    case OwnerNews::Cleared:
        m_text.clear();
        Report(Change::Cleared);
        Settled();
        return;
    case OwnerNews::OwnerGone:
        // X11 empties the clipboard with its owner; the text box keeps what it has.
        m_text.clear();
        Report(Change::OwnerGone);
        Settled();
        return;
    case OwnerNews::OwnCopy:
        break;
    }
}

void X11Clipboard::ReadLater() {
    if (m_readDue)
        return;
    m_readDue = true;
    QTimer::singleShot(0, &m_deadline, [this] {
        if (std::exchange(m_readDue, false))
            StartRead();
    });
}

void X11Clipboard::StartRead() {
    m_read.emplace(Read{++m_lastTicket, SelectionTransfer(m_link->IncrAtom(), m_maxBytes)});
    m_link->Request(m_read->ticket);
}

void X11Clipboard::Answered(Ticket ticket, bool hasProperty) {
    if (m_read && m_read->ticket == ticket)
        Advance(m_read->transfer.Answered(hasProperty));
}

void X11Clipboard::PieceReady(Ticket ticket) {
    if (m_read && m_read->ticket == ticket)
        Advance(m_read->transfer.PieceReady());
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
    case Step::Text:
        m_text = m_read->transfer.TakeText();
        Abandon();
        Report(Change::Copied);
        Settled();
        return;
    case Step::NoText:
        // A copy of something that is not text (an image): a change that leaves no text.
        m_text.clear();
        Abandon();
        Report(Change::Copied);
        Settled();
        return;
    case Step::TooLarge:
        GiveUp("its text is larger than " + std::to_string(m_maxBytes >> 20) + " MiB");
        return;
    case Step::Broken:
        GiveUp("what its owner sent is not text");
        return;
    }
}

void X11Clipboard::Abandon() {
    m_deadline.stop();
    m_readDue = false;
    if (m_read) {
        m_link->Drop(m_read->ticket);
        m_read.reset();
    }
}

void X11Clipboard::GiveUp(const std::string& why) {
    // Once per change: the read ends here, and only a new owner starts another.
    if (!m_read && !m_readDue)
        return;
    Abandon();
    clipboard::SayCopyIgnored(why);
    Settled();
}

void X11Clipboard::Report(Change change) {
    if (m_listener)
        m_listener(change);
}

} // namespace layer::x11
