// The desktop's clipboard as the rest of the layer sees it: a backend with one job, to report
// what changed and to give and take the plain text, byte for byte.
//
// Implementations: X11 (x11_clipboard.h: XFixes and the layer's own reader, on a connection of
// its own), native Wayland with a data-control protocol (wayland_clipboard.h, on a Wayland
// connection of its own), Qt's own clipboard (qt_clipboard.h: any other platform, Wayland
// without data control, and the offscreen one of the in-process tests), and whatever a test
// installs with UseBackend.
//
// The rules every backend keeps:
// - Nothing waits on another program. A backend hears of a change, fetches its text in the
//   background, and reports the change only once the text is at hand; Text() never waits.
// - When changes pile up, only the newest is read and reported; a change whose text does not
//   arrive in time, or is too large, is not reported at all (the backend says why on stderr).
// - Each change is reported with who made it. The program's own copy comes with the very bytes
//   it put on the clipboard (News::ownCopy: the bytes SetText was given, which the backend
//   serves and Text() and OwnCopy() give while the clipboard holds them); another program's
//   change comes without. A listener tells the program's own copy, and which one, from the
//   news itself, never from when or where the news arrives.
// - SetText is reported at once, inside the call, as the platform the program was written for
//   reports the program's own copy. The desktop's later word of that copy (X11's new owner,
//   the compositor's new selection) is no second report.
// - Everything runs on the UI thread: the listener is called from the event loop, or from
//   inside SetText.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace layer::clipboard {

// What a copy says of itself besides its text.
enum class CopyMark {
    None,
    // A secret (a key, a text just unscrambled): the copy also carries the format
    // x-kde-passwordManagerHint holding "secret", which tells clipboard managers (Klipper,
    // CopyQ, GPaste and others) to keep it out of their history.
    Secret,
};

enum class Change {
    Copied,    // a program copied (this one too): Text() is its plain text, empty when it has none
    Cleared,   // a program emptied the clipboard on purpose: no text
    OwnerGone, // the program that held it ended and took its text along; nobody copied
};

// A change as a backend reports it: what happened, and who made it.
struct News {
    Change change;
    // The program's own copy: the bytes it put on the clipboard, the very object SetText was
    // given. Null for a change another program made.
    std::shared_ptr<const std::string> ownCopy;
};

class Backend {
public:
    using Listener = std::function<void(const News&)>;

    virtual ~Backend() = default;

    // Who hears of changes from now on (one listener; an empty one stops the reports).
    virtual void SetListener(Listener listener) = 0;
    // The clipboard's plain text as of the last change, as its owner gave it; empty when it
    // holds none. Valid until the next call or change.
    virtual const std::string& Text() = 0;
    // Puts exactly these bytes on the clipboard as plain text, in place of everything on it,
    // marked as told, and reports it, with these bytes as the news' ownCopy, before it returns.
    // The bytes are shared, not copied: the backend keeps them to serve and to give back.
    virtual void SetText(std::shared_ptr<const std::string> bytes, CopyMark mark) = 0;
    // The bytes of this program's last SetText while the clipboard still holds them, unchanged
    // since; null once another program changed it.
    virtual std::shared_ptr<const std::string> OwnCopy() const = 0;
    // The program is about to copy: what the backend holds of the last change's text (the
    // program's own copy, which it serves, or another program's as it was read) goes now, so
    // that it is never held beside the new copy while that is made. Until the next change,
    // Text() is empty and OwnCopy() null, and a program that asks for the clipboard's text is
    // refused, as when nobody holds any; one already reading the old copy still gets all of it.
    virtual void LetTextGo() {}
    // Calls then once the text of the newest change is in, or given up: at once when nothing
    // is being read. A backend that reads nothing in the background calls it at once.
    virtual void WhenSettled(std::function<void()> then) { then(); }

    // The primary selection, where the desktop has one (X11's PRIMARY): what a selection made
    // in a program offers, and what a middle click pastes. Nobody is told of its changes; its
    // text is read when asked for, by the clipboard's rules (in the background, byte for byte,
    // one deadline, the size cap, only the newest read).
    virtual bool HasPrimarySelection() const { return false; }
    // Offers exactly these bytes as the primary selection's plain text.
    virtual void OfferPrimary(std::shared_ptr<const std::string> bytes) { (void)bytes; }
    // Reads the primary selection's text and gives it to then, from the event loop, once it is
    // in (empty when it holds none). A read given up (said on stderr) or overtaken by a newer
    // one never calls then.
    virtual void ReadPrimary(std::function<void(const std::string&)> then) { (void)then; }
};

// The backend of the platform the program runs on, made at the first call and gone with the
// application object.
Backend& DesktopClipboard();
// Who hears of the clipboard's changes, whichever backend reports them.
void Listen(Backend::Listener listener);
// The news being reported now: set while the listener runs (at any depth: a change made inside
// a report is reported inside it); null at other times.
const News* NewsUnderWay();
// Runs function once the report of the news under way has ended, or at once when none is.
void AfterNews(std::function<void()> function);
// Makes backend the one DesktopClipboard gives from now on, with the listener given to Listen
// (a null one: the platform's own again, made anew at the next call).
void UseBackend(std::unique_ptr<Backend> backend);
// Before the program's copy is made: LetTextGo on the desktop's clipboard.
void LetClipboardTextGo();
// The program's copy: SetText on the desktop's clipboard, the mark remembered.
void SetClipboardText(std::shared_ptr<const std::string> bytes, CopyMark mark = CopyMark::None);
// Whether the clipboard still holds this program's last copy, and that copy is a secret.
bool HoldsOwnSecretCopy();
// Runs function from the event loop once the clipboard's newest copy has been read (or given
// up), so that a command that works on the clipboard's text sees the copy made just before it
// (at start-up, the text that was on the clipboard already). Waits at most as long as one
// read may take.
void AfterCopyArrives(std::function<void()> function);

// Says on stderr, in one line, that another program's copy was ignored, and why ("its text
// ..."): a backend's word for a change it does not report.
void SayCopyIgnored(const std::string& why);
// The same for a read of the primary selection.
void SayPrimaryIgnored(const std::string& why);

// The largest text one change may bring: far above any text a user copies (a long novel is
// 1 to 2 MB, the largest texts the program is measured with are 50 MB), and it bounds what a
// program that never stops sending can make this one hold.
constexpr std::size_t MAX_TEXT_BYTES = std::size_t{64} << 20;

} // namespace layer::clipboard
