// The clipboard on native Wayland, through a data-control protocol on a Wayland connection of
// the layer's own (Qt's own clipboard hears of a copy, and is served, only while one of the
// program's windows has the focus). It follows every change of the selection, reads the
// offered text as raw bytes through a pipe on the event loop, with the same deadline and cap
// as on X11, and serves the program's copies itself, byte for byte, whatever has the focus.
//
// Which protocol it speaks is the compositor's to say: ext-data-control-v1 where offered,
// else wlr-data-control (v2). The protocol's objects are behind the few calls of
// DataControlClipboard's derived class, one for each protocol.
#pragma once

#include "platform/clipboard/reading_backend.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_callback;

namespace layer::wayland {

using clipboard::CopyMark;

class Connection;

// The text types the program reads, in the order it prefers them, and serves.
const std::vector<std::string>& TextMimeTypes();
// Which of the offered types to read: the first of TextMimeTypes() offered (the charset's case
// does not matter), or nothing when the offer has no text.
std::optional<std::string> ChooseTextMimeType(const std::vector<std::string>& offered);

// How long the program serving a copy has to deliver all of it, as on X11.
constexpr std::chrono::milliseconds ANSWER_DEADLINE{2000};
// How long a program reading one of this program's copies may stall before it is cut off.
constexpr std::chrono::milliseconds READER_STALL{10000};

class DataControlClipboard : public clipboard::ReadingBackend {
public:
    ~DataControlClipboard() override;

    void SetText(std::shared_ptr<const std::string> bytes, CopyMark mark) override;
    void LetTextGo() override;
    void WhenSettled(std::function<void()> then) override;
    // The compositor's primary selection, through data control too: offered, and read through a
    // pipe, as the clipboard is.
    bool HasPrimarySelection() const override;
    void OfferPrimary(std::shared_ptr<const std::string> bytes) override;
    void ReadPrimary(std::function<void(const std::string&)> then) override;

protected:
    // An offer or a source of whichever protocol: the protocol's object.
    using Offer = void*;
    using Source = void*;

    DataControlClipboard(std::unique_ptr<Connection> connection, std::chrono::milliseconds deadline,
                         std::size_t maxBytes);
    // Starts following the connection's events; the derived class calls it once its device is
    // there.
    void Start();
    // The derived class's handlers of the device's, offers' and sources' events.
    void Introduced(Offer offer);
    void Offers(Offer offer, const char* mimeType);
    void SelectionChanged(Offer offer); // null: nothing is on the clipboard
    void PrimaryChanged(Offer offer);
    void DeviceFinished();
    void SendAsked(Source source, const char* mimeType, int fd);
    void Cancelled(Source source);

    Connection& Link() { return *m_connection; }
    // Destroys the offers and sources still held; the derived class calls it as it ends.
    void DestroyAll();

private:
    // The protocol's requests.
    virtual void Receive(Offer offer, const char* mimeType, int fd) = 0;
    virtual void DestroyOffer(Offer offer) = 0;
    // Offering TextMimeTypes(), and the mark of a secret for CopyMark::Secret; listened to.
    virtual Source CreateSource(CopyMark mark) = 0;
    virtual void SetSelection(Source source) = 0;
    // Whether the protocol's version has the primary selection, and setting it.
    virtual bool SpeaksPrimary() const = 0;
    virtual void SetPrimarySelection(Source source) = 0;
    virtual void DestroySource(Source source) = 0;
    virtual void DestroyDevice() = 0;

    bool IsReading() const override { return m_read.has_value(); }
    void DropRead() override;
    // Until the compositor has answered the question asked for them.
    bool HoldsWaitersBack() const override { return m_question != nullptr; }

    void HandleEvents();
    void Flush();
    void StartRead(Offer offer, const std::string& mimeType);
    void ReadMore();
    void Stop();
    static void Answered(void* data, wl_callback* callback, std::uint32_t);

    using Clock = std::chrono::steady_clock;
    struct Read {
        int fd;
        QSocketNotifier* notifier; // a child of m_context
        std::string bytes;
    };
    // One reader of one of the program's copies.
    struct Write {
        int fd;
        std::shared_ptr<const std::string> bytes;
        std::size_t written;
        Clock::time_point lastProgress;
        QSocketNotifier* notifier; // a child of m_context, once the pipe was full
    };
    // A read of the primary selection, apart from the clipboard's, by the same rules.
    struct PrimaryRead {
        int fd;
        QSocketNotifier* notifier; // a child of m_context
        std::string bytes;
        std::function<void(const std::string&)> then;
    };
    void ReadMorePrimary();
    void GiveUpPrimary(const std::string& why);
    void DropPrimaryRead();
    // A pipe whose reading end does not block, its writing end handed to the offer's owner;
    // -1 (said on stderr as the read's end) when there is none.
    int ReceiveThroughPipe(Offer offer, const std::string& mimeType, std::string* why);
    void WriteMore(std::list<Write>::iterator write);
    void EndWrite(std::list<Write>::iterator write);
    void EndStalledWrites();
    // Done with a notifier, maybe from inside its own signal.
    static void Retire(QSocketNotifier* notifier);

    // The parent of the notifiers, which go with it at the latest.
    QObject m_context;
    std::unique_ptr<Connection> m_connection;
    bool m_stopped = false;
    QSocketNotifier* m_readable = nullptr;
    QSocketNotifier* m_writable = nullptr;
    // Offers introduced and their types, until the selection names one of them.
    std::map<Offer, std::vector<std::string>> m_offers;
    Offer m_selection = nullptr;
    // The primary selection's offer and its types.
    Offer m_primary = nullptr;
    std::vector<std::string> m_primaryTypes;
    // The program's copies the compositor has not yet cancelled, each with its bytes; the
    // newest is m_source. While it is uncancelled, every selection the compositor reports is
    // the program's own: another program's copy cancels it first.
    std::map<Source, std::shared_ptr<const std::string>> m_sources;
    Source m_source = nullptr;
    // The program's offers of the primary selection the compositor has not yet cancelled.
    std::map<Source, std::shared_ptr<const std::string>> m_primarySources;
    std::optional<Read> m_read;
    std::optional<PrimaryRead> m_primaryRead;
    QTimer m_primaryDeadline;
    std::list<Write> m_writes;
    QTimer m_stallCheck;
    // The round trip that makes sure a copy made just before WhenSettled was asked has been
    // reported.
    wl_callback* m_question = nullptr;
};

// The clipboard through the compositor WAYLAND_DISPLAY names, or null when it offers no
// data-control manager, has no seat, or does not answer in time.
std::unique_ptr<clipboard::Backend>
ConnectDataControlClipboard(std::chrono::milliseconds deadline = ANSWER_DEADLINE,
                            std::size_t maxBytes = clipboard::MAX_TEXT_BYTES);

} // namespace layer::wayland
