// What the two backends that read other programs' copies themselves (X11's and Wayland's) share:
// the text of the newest change, one deadline for each read however the text comes, a read given
// up once with one line on stderr, the report of each change, and those who wait for the newest
// change to be in. How a copy is read is each backend's own; it says whether a read is under way
// and how to drop one.
#pragma once

#include "platform/clipboard/backend.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace layer::clipboard {

class ReadingBackend : public Backend {
public:
    void SetListener(Listener listener) final { m_listener = std::move(listener); }
    const std::string& Text() final { return *m_text; }
    std::shared_ptr<const std::string> OwnCopy() const final {
        return m_ownCopy ? m_text : nullptr;
    }
    void LetTextGo() override;

protected:
    // deadline: how long another program has to deliver the whole text of one change; maxBytes:
    // the largest text one change may bring.
    ReadingBackend(std::chrono::milliseconds deadline, std::size_t maxBytes);
    ~ReadingBackend() override = default;

    std::size_t MaxBytes() const { return m_maxBytes; }
    std::chrono::milliseconds Deadline() const { return m_deadlineLength; }

    // Another program took the clipboard: the program's copy is no longer on it. The last text
    // stays Text() until the next change's is in.
    void OwnCopyGone() { m_ownCopy = false; }
    // A read of another program's copy starts: all of its text has one deadline from now.
    void StartDeadline() { m_deadline.start(); }
    // Ends the read under way, if any.
    void Abandon();
    // Gives the read under way up, saying why in one line on stderr, and calls those waiting;
    // nothing when no read is under way (a late report of the same failure).
    void GiveUp(const std::string& why);
    void GiveUpTooLarge();

    // The newest change's text, in place of the last, which goes at once: the program's own
    // copy, or what came in from another program.
    void HoldOwnCopy(std::shared_ptr<const std::string> bytes);
    void Hold(std::string text);
    // Tells the listener of the newest change, whose text is held, with who made it, and calls
    // those waiting.
    void Report(Change change);

    // Calls then once the newest change is in, or given up, or after one deadline at most.
    void Wait(std::function<void()> then);
    // The newest change is in (or given up): those waiting are called, unless the backend holds
    // them back yet.
    void Settled();
    // The same, holding nobody back.
    void SettleNow();

private:
    virtual bool IsReading() const = 0;
    // Drops what the read under way holds; what its owner still sends goes nowhere.
    virtual void DropRead() = 0;
    // Whether those waiting wait on although the newest change is in (the backend has still to
    // make sure that a copy made just before they asked has been reported).
    virtual bool HoldsWaitersBack() const { return false; }

    std::size_t m_maxBytes;
    std::chrono::milliseconds m_deadlineLength;
    Listener m_listener;
    std::shared_ptr<const std::string> m_text;
    // Whether m_text is the program's own copy, and the clipboard still holds it.
    bool m_ownCopy = false;
    QTimer m_deadline;
    // Who waits (WhenSettled), and how long at most: a stream of new owners restarts the read,
    // not this wait.
    std::vector<std::function<void()>> m_waiting;
    QTimer m_waitLimit;
};

} // namespace layer::clipboard
