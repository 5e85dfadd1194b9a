#include "platform/clipboard/wayland_clipboard.h"

#include "common/translation.h"
#include "platform/clipboard/capped_text.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/data_control_probe.h"
#include "platform/wayland/ext-data-control-v1-client-protocol.h"
#include "platform/wayland/wlr-data-control-unstable-v1-client-protocol.h"

#include <QCoreApplication>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace layer::wayland {

using clipboard::Change;

const std::vector<std::string>& TextMimeTypes() {
    static const std::vector<std::string> types = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                   "text/plain"};
    return types;
}

namespace {

// The mark of a secret, as KDE's clipboard defined it and other clipboard managers read it.
constexpr const char* SECRET_MARK_TYPE = "x-kde-passwordManagerHint";
constexpr const char* SECRET_MARK_VALUE = "secret";

// In ASCII, whatever the locale: a MIME type's letters are ASCII, and a Turkish locale's
// tolower leaves the I of "TEXT/PLAIN" as it is.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

std::optional<std::string> ChooseTextMimeType(const std::vector<std::string>& offered) {
    for (const std::string& wanted : TextMimeTypes()) {
        for (const std::string& type : offered) {
            if (Lower(type) == Lower(wanted))
                return type;
        }
    }
    return std::nullopt;
}

// ---- What every protocol shares ---------------------------------------------------------

DataControlClipboard::DataControlClipboard(std::unique_ptr<Connection> connection,
                                           std::chrono::milliseconds deadline, std::size_t maxBytes)
    : ReadingBackend(deadline, maxBytes), m_connection(std::move(connection)) {
    m_stallCheck.setInterval(std::chrono::seconds(1));
    m_stallCheck.callOnTimeout([this] { EndStalledWrites(); });
    m_primaryDeadline.setSingleShot(true);
    m_primaryDeadline.setInterval(deadline);
    m_primaryDeadline.callOnTimeout([this, deadline] {
        GiveUpPrimary(Format(Tr("its text did not arrive within %lld ms"),
                             static_cast<long long>(deadline.count())));
    });
}

DataControlClipboard::~DataControlClipboard() {
    if (m_question)
        wl_callback_destroy(m_question);
    Abandon();
    DropPrimaryRead();
    while (!m_writes.empty())
        EndWrite(m_writes.begin());
}

void DataControlClipboard::DestroyAll() {
    for (const auto& [offer, types] : m_offers) {
        if (offer != m_selection && offer != m_primary)
            DestroyOffer(offer);
    }
    m_offers.clear();
    if (m_primary && m_primary != m_selection)
        DestroyOffer(m_primary);
    m_primary = nullptr;
    if (m_selection)
        DestroyOffer(std::exchange(m_selection, nullptr));
    for (const auto& [source, bytes] : m_sources)
        DestroySource(source);
    m_sources.clear();
    m_source = nullptr;
    for (const auto& [source, bytes] : m_primarySources)
        DestroySource(source);
    m_primarySources.clear();
}

void DataControlClipboard::Retire(QSocketNotifier* notifier) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
}

void DataControlClipboard::Start() {
    const int fd = m_connection->FileDescriptor();
    m_readable = new QSocketNotifier(fd, QSocketNotifier::Read, &m_context);
    QObject::connect(m_readable, &QSocketNotifier::activated, &m_context,
                     [this] { HandleEvents(); });
    m_writable = new QSocketNotifier(fd, QSocketNotifier::Write, &m_context);
    m_writable->setEnabled(false);
    QObject::connect(m_writable, &QSocketNotifier::activated, &m_context, [this] { Flush(); });
    // What came in with the set-up's round trip, the current selection first, is handled
    // from the event loop.
    QTimer::singleShot(0, &m_context, [this] { HandleEvents(); });
    Flush();
}

void DataControlClipboard::HandleEvents() {
    if (m_stopped)
        return;
    if (!m_connection->ReadEvents()) {
        Stop();
        return;
    }
    Flush();
}

void DataControlClipboard::Flush() {
    if (m_stopped)
        return;
    if (!m_connection->Flush()) {
        Stop();
        return;
    }
    m_writable->setEnabled(m_connection->WantsToWrite());
}

void DataControlClipboard::Stop() {
    if (std::exchange(m_stopped, true))
        return;
    Abandon();
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                 Tr("lost the connection to the compositor's clipboard"));
    SettleNow();
}

void DataControlClipboard::WhenSettled(std::function<void()> then) {
    if (m_stopped) {
        then();
        return;
    }
    Wait(std::move(then));
    // A copy made just before may not have been reported yet: once the compositor has answered
    // a question asked now, it has.
    if (!m_question) {
        static const wl_callback_listener listener = {&DataControlClipboard::Answered};
        m_question = wl_display_sync(m_connection->Display());
        wl_callback_add_listener(m_question, &listener, this);
        Flush();
    }
}

void DataControlClipboard::Answered(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<DataControlClipboard*>(data);
    wl_callback_destroy(callback);
    self->m_question = nullptr;
    if (!self->m_read)
        self->Settled();
}

void DataControlClipboard::LetTextGo() {
    // The source stays the selection; asked for its text, it closes the pipe at once.
    if (OwnCopy())
        if (const auto found = m_sources.find(m_source); found != m_sources.end())
            found->second.reset();
    ReadingBackend::LetTextGo();
}

void DataControlClipboard::SetText(std::shared_ptr<const std::string> bytes, CopyMark mark) {
    // The program is the newest owner: nothing another one still sends matters.
    Abandon();
    HoldOwnCopy(bytes);
    if (!m_stopped) {
        if (Source source = CreateSource(mark)) {
            m_sources[source] = std::move(bytes);
            m_source = source;
            SetSelection(source);
            Flush();
        }
    }
    Report(Change::Copied);
}

void DataControlClipboard::Introduced(Offer offer) {
    m_offers[offer];
}

void DataControlClipboard::Offers(Offer offer, const char* mimeType) {
    const auto found = m_offers.find(offer);
    if (found != m_offers.end() && found->second.size() < 256)
        found->second.emplace_back(mimeType);
}

void DataControlClipboard::SelectionChanged(Offer offer) {
    std::vector<std::string> types;
    if (const auto found = m_offers.find(offer); found != m_offers.end()) {
        types = std::move(found->second);
        m_offers.erase(found);
    }
    Abandon();
    if (m_selection && m_selection != offer && m_selection != m_primary)
        DestroyOffer(m_selection);
    m_selection = offer;
    // The program's own copy, reported when it was made; or one that came in just before it,
    // which it replaces.
    if (m_source) {
        Settled();
        return;
    }
    OwnCopyGone();
    if (!offer) {
        // Nothing is on the clipboard. The compositor does not tell a clear on purpose from the
        // end of the program that held it: either way the clipboard is empty now.
        Hold({});
        Report(Change::Cleared);
        return;
    }
    const std::optional<std::string> type = ChooseTextMimeType(types);
    if (!type) {
        // A copy of something that is not text (an image): a change that leaves no text.
        Hold({});
        Report(Change::Copied);
        return;
    }
    StartRead(offer, *type);
}

void DataControlClipboard::PrimaryChanged(Offer offer) {
    // Kept for a middle click, not followed: nobody is told of its changes.
    std::vector<std::string> types;
    if (const auto found = m_offers.find(offer); found != m_offers.end()) {
        types = std::move(found->second);
        m_offers.erase(found);
    }
    if (m_primary && m_primary != offer && m_primary != m_selection)
        DestroyOffer(m_primary);
    m_primary = offer;
    m_primaryTypes = std::move(types);
}

bool DataControlClipboard::HasPrimarySelection() const {
    return !m_stopped && SpeaksPrimary();
}

void DataControlClipboard::OfferPrimary(std::shared_ptr<const std::string> bytes) {
    if (!HasPrimarySelection())
        return;
    if (Source source = CreateSource(CopyMark::None)) {
        m_primarySources[source] = std::move(bytes);
        SetPrimarySelection(source);
        Flush();
    }
}

void DataControlClipboard::ReadPrimary(std::function<void(const std::string&)> then) {
    // Only the newest read counts.
    DropPrimaryRead();
    if (!HasPrimarySelection() || !m_primary)
        return;
    const std::optional<std::string> type = ChooseTextMimeType(m_primaryTypes);
    if (!type)
        return;
    std::string why;
    const int fd = ReceiveThroughPipe(m_primary, *type, &why);
    if (fd < 0) {
        clipboard::SayPrimaryIgnored(why);
        return;
    }
    m_primaryRead.emplace(PrimaryRead{
        fd, new QSocketNotifier(fd, QSocketNotifier::Read, &m_context), {}, std::move(then)});
    QObject::connect(m_primaryRead->notifier, &QSocketNotifier::activated, &m_context,
                     [this] { ReadMorePrimary(); });
    m_primaryDeadline.start();
}

void DataControlClipboard::ReadMorePrimary() {
    char buffer[65536];
    for (int pieces = 0; m_primaryRead && pieces < 16; ++pieces) {
        const ssize_t got = read(m_primaryRead->fd, buffer, sizeof buffer);
        if (got > 0) {
            if (!clipboard::AppendWithinCap(m_primaryRead->bytes,
                                            std::string_view(buffer, static_cast<std::size_t>(got)),
                                            MaxBytes())) {
                GiveUpPrimary(Format(Tr("its text is larger than %zu MiB"), MaxBytes() >> 20));
                return;
            }
            continue;
        }
        if (got == 0) {
            const std::string text = std::move(m_primaryRead->bytes);
            const std::function<void(const std::string&)> then = std::move(m_primaryRead->then);
            DropPrimaryRead();
            then(text);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        GiveUpPrimary(Tr("its text could not be read"));
        return;
    }
}

void DataControlClipboard::GiveUpPrimary(const std::string& why) {
    if (!m_primaryRead)
        return;
    DropPrimaryRead();
    clipboard::SayPrimaryIgnored(why);
}

void DataControlClipboard::DropPrimaryRead() {
    m_primaryDeadline.stop();
    if (m_primaryRead) {
        Retire(m_primaryRead->notifier);
        close(m_primaryRead->fd);
        m_primaryRead.reset();
    }
}

int DataControlClipboard::ReceiveThroughPipe(Offer offer, const std::string& mimeType,
                                             std::string* why) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *why = Tr("no pipe to read it through");
        return -1;
    }
    // The reading end only: the writing end goes to the other program as it is.
    if (!MakeNonBlocking(ends[0])) {
        close(ends[0]);
        close(ends[1]);
        *why = Tr("its pipe cannot be read without waiting");
        return -1;
    }
    Receive(offer, mimeType.c_str(), ends[1]);
    Flush();
    // The request has taken its own copy of the writing end along.
    close(ends[1]);
    return ends[0];
}

void DataControlClipboard::DeviceFinished() {
    Abandon();
    DestroyDevice();
    Stop();
}

void DataControlClipboard::StartRead(Offer offer, const std::string& mimeType) {
    std::string why;
    const int fd = ReceiveThroughPipe(offer, mimeType, &why);
    if (fd < 0) {
        clipboard::SayCopyIgnored(why);
        Settled();
        return;
    }
    m_read.emplace(Read{fd, new QSocketNotifier(fd, QSocketNotifier::Read, &m_context), {}});
    QObject::connect(m_read->notifier, &QSocketNotifier::activated, &m_context,
                     [this] { ReadMore(); });
    StartDeadline();
}

void DataControlClipboard::ReadMore() {
    char buffer[65536];
    // A fast writer would keep the pipe full: the event loop gets its turn after each MiB.
    for (int pieces = 0; m_read && pieces < 16; ++pieces) {
        const ssize_t got = read(m_read->fd, buffer, sizeof buffer);
        if (got > 0) {
            if (!clipboard::AppendWithinCap(m_read->bytes,
                                            std::string_view(buffer, static_cast<std::size_t>(got)),
                                            MaxBytes())) {
                GiveUpTooLarge();
                return;
            }
            continue;
        }
        if (got == 0) {
            std::string text = std::move(m_read->bytes);
            Abandon();
            Hold(std::move(text));
            Report(Change::Copied);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        GiveUp(Tr("its text could not be read"));
        return;
    }
}

void DataControlClipboard::DropRead() {
    if (m_read) {
        Retire(m_read->notifier);
        close(m_read->fd);
        m_read.reset();
    }
}

void DataControlClipboard::SendAsked(Source source, const char* mimeType, int fd) {
    std::shared_ptr<const std::string> bytes;
    if (const auto found = m_sources.find(source); found != m_sources.end())
        bytes = found->second;
    else if (const auto primary = m_primarySources.find(source); primary != m_primarySources.end())
        bytes = primary->second;
    if (!bytes || !MakeNonBlocking(fd)) {
        close(fd);
        return;
    }
    // A source offers the mark only for a secret; every other type it offers is the text.
    static const auto secretMark = std::make_shared<const std::string>(SECRET_MARK_VALUE);
    const bool askedForMark = mimeType && std::string_view(mimeType) == SECRET_MARK_TYPE;
    m_writes.push_back(Write{fd, askedForMark ? secretMark : bytes, 0, Clock::now(), nullptr});
    if (!m_stallCheck.isActive())
        m_stallCheck.start();
    WriteMore(std::prev(m_writes.end()));
}

void DataControlClipboard::EndStalledWrites() {
    const Clock::time_point now = Clock::now();
    for (auto write = m_writes.begin(); write != m_writes.end();) {
        const auto next = std::next(write);
        if (now - write->lastProgress >= READER_STALL)
            EndWrite(write);
        write = next;
    }
    if (m_writes.empty())
        m_stallCheck.stop();
}

void DataControlClipboard::WriteMore(std::list<Write>::iterator write) {
    // A reader that went away makes the write fail with EPIPE: the program ignores SIGPIPE from
    // its start (session/end_signals.h).
    while (write->written < write->bytes->size()) {
        const ssize_t put = ::write(write->fd, write->bytes->data() + write->written,
                                    write->bytes->size() - write->written);
        if (put > 0) {
            write->written += static_cast<std::size_t>(put);
            write->lastProgress = Clock::now();
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!write->notifier) {
                write->notifier =
                    new QSocketNotifier(write->fd, QSocketNotifier::Write, &m_context);
                QObject::connect(write->notifier, &QSocketNotifier::activated, &m_context,
                                 [this, write] { WriteMore(write); });
            }
            return;
        }
        break; // the reader went away
    }
    EndWrite(write);
}

void DataControlClipboard::EndWrite(std::list<Write>::iterator write) {
    Retire(write->notifier);
    close(write->fd);
    m_writes.erase(write);
}

void DataControlClipboard::Cancelled(Source source) {
    // Another program took the primary selection from the program's offer.
    if (m_primarySources.erase(source)) {
        DestroySource(source);
        return;
    }
    // Another program copied, or the clipboard was cleared; the selection that says so comes
    // next. Readers already served go on with their bytes.
    m_sources.erase(source);
    DestroySource(source);
    if (source == m_source) {
        m_source = nullptr;
        OwnCopyGone();
    }
}

// ---- One protocol or the other ----------------------------------------------------------

namespace {

struct ExtProtocol {
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using SourceObject = ext_data_control_source_v1;
    using OfferObject = ext_data_control_offer_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using SourceListener = ext_data_control_source_v1_listener;
    using OfferListener = ext_data_control_offer_v1_listener;
    static constexpr const wl_interface* MANAGER = &ext_data_control_manager_v1_interface;
    static constexpr DataControlProtocol PROTOCOL = EXT_DATA_CONTROL;
    static constexpr auto GET_DEVICE = &ext_data_control_manager_v1_get_data_device;
    static constexpr auto CREATE_SOURCE = &ext_data_control_manager_v1_create_data_source;
    static constexpr auto DESTROY_MANAGER = &ext_data_control_manager_v1_destroy;
    static constexpr auto ADD_DEVICE_LISTENER = &ext_data_control_device_v1_add_listener;
    static constexpr auto SET_SELECTION = &ext_data_control_device_v1_set_selection;
    static constexpr auto SET_PRIMARY_SELECTION = &ext_data_control_device_v1_set_primary_selection;
    static constexpr std::uint32_t PRIMARY_SINCE =
        EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION_SINCE_VERSION;
    static constexpr auto DESTROY_DEVICE = &ext_data_control_device_v1_destroy;
    static constexpr auto OFFER = &ext_data_control_source_v1_offer;
    static constexpr auto ADD_SOURCE_LISTENER = &ext_data_control_source_v1_add_listener;
    static constexpr auto DESTROY_SOURCE = &ext_data_control_source_v1_destroy;
    static constexpr auto ADD_OFFER_LISTENER = &ext_data_control_offer_v1_add_listener;
    static constexpr auto RECEIVE = &ext_data_control_offer_v1_receive;
    static constexpr auto DESTROY_OFFER = &ext_data_control_offer_v1_destroy;
};

struct WlrProtocol {
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using SourceObject = zwlr_data_control_source_v1;
    using OfferObject = zwlr_data_control_offer_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using SourceListener = zwlr_data_control_source_v1_listener;
    using OfferListener = zwlr_data_control_offer_v1_listener;
    static constexpr const wl_interface* MANAGER = &zwlr_data_control_manager_v1_interface;
    static constexpr DataControlProtocol PROTOCOL = WLR_DATA_CONTROL;
    static constexpr auto GET_DEVICE = &zwlr_data_control_manager_v1_get_data_device;
    static constexpr auto CREATE_SOURCE = &zwlr_data_control_manager_v1_create_data_source;
    static constexpr auto DESTROY_MANAGER = &zwlr_data_control_manager_v1_destroy;
    static constexpr auto ADD_DEVICE_LISTENER = &zwlr_data_control_device_v1_add_listener;
    static constexpr auto SET_SELECTION = &zwlr_data_control_device_v1_set_selection;
    static constexpr auto SET_PRIMARY_SELECTION =
        &zwlr_data_control_device_v1_set_primary_selection;
    static constexpr std::uint32_t PRIMARY_SINCE =
        ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION_SINCE_VERSION;
    static constexpr auto DESTROY_DEVICE = &zwlr_data_control_device_v1_destroy;
    static constexpr auto OFFER = &zwlr_data_control_source_v1_offer;
    static constexpr auto ADD_SOURCE_LISTENER = &zwlr_data_control_source_v1_add_listener;
    static constexpr auto DESTROY_SOURCE = &zwlr_data_control_source_v1_destroy;
    static constexpr auto ADD_OFFER_LISTENER = &zwlr_data_control_offer_v1_add_listener;
    static constexpr auto RECEIVE = &zwlr_data_control_offer_v1_receive;
    static constexpr auto DESTROY_OFFER = &zwlr_data_control_offer_v1_destroy;
};

template <class P> class DataControlOver final : public DataControlClipboard {
public:
    DataControlOver(std::unique_ptr<Connection> connection, typename P::Manager* manager,
                    wl_seat* seat, std::chrono::milliseconds deadline, std::size_t maxBytes)
        : DataControlClipboard(std::move(connection), deadline, maxBytes), m_manager(manager),
          m_seat(seat) {
        m_device = P::GET_DEVICE(m_manager, m_seat);
        P::ADD_DEVICE_LISTENER(m_device, &DEVICE_LISTENER, this);
        Start();
    }

    ~DataControlOver() override {
        DestroyAll();
        if (m_device)
            P::DESTROY_DEVICE(m_device);
        P::DESTROY_MANAGER(m_manager);
        wl_seat_destroy(m_seat);
        Link().Flush();
    }

private:
    static DataControlOver* Self(void* data) { return static_cast<DataControlOver*>(data); }

    static void DataOffer(void* data, typename P::Device*, typename P::OfferObject* offer) {
        P::ADD_OFFER_LISTENER(offer, &OFFER_LISTENER, data);
        Self(data)->Introduced(offer);
    }
    static void Selection(void* data, typename P::Device*, typename P::OfferObject* offer) {
        Self(data)->SelectionChanged(offer);
    }
    static void Finished(void* data, typename P::Device*) { Self(data)->DeviceFinished(); }
    static void Primary(void* data, typename P::Device*, typename P::OfferObject* offer) {
        Self(data)->PrimaryChanged(offer);
    }
    static void OfferType(void* data, typename P::OfferObject* offer, const char* mimeType) {
        Self(data)->Offers(offer, mimeType);
    }
    static void Send(void* data, typename P::SourceObject* source, const char* mimeType,
                     std::int32_t fd) {
        Self(data)->SendAsked(source, mimeType, fd);
    }
    static void SourceCancelled(void* data, typename P::SourceObject* source) {
        Self(data)->Cancelled(source);
    }

    static inline const typename P::DeviceListener DEVICE_LISTENER = {&DataOffer, &Selection,
                                                                      &Finished, &Primary};
    static inline const typename P::OfferListener OFFER_LISTENER = {&OfferType};
    static inline const typename P::SourceListener SOURCE_LISTENER = {&Send, &SourceCancelled};

    void Receive(Offer offer, const char* mimeType, int fd) override {
        P::RECEIVE(static_cast<typename P::OfferObject*>(offer), mimeType, fd);
    }
    void DestroyOffer(Offer offer) override {
        P::DESTROY_OFFER(static_cast<typename P::OfferObject*>(offer));
    }
    Source CreateSource(CopyMark mark) override {
        if (!m_device)
            return nullptr;
        typename P::SourceObject* source = P::CREATE_SOURCE(m_manager);
        P::ADD_SOURCE_LISTENER(source, &SOURCE_LISTENER, this);
        for (const std::string& type : TextMimeTypes())
            P::OFFER(source, type.c_str());
        if (mark == CopyMark::Secret)
            P::OFFER(source, SECRET_MARK_TYPE);
        return source;
    }
    void SetSelection(Source source) override {
        P::SET_SELECTION(m_device, static_cast<typename P::SourceObject*>(source));
    }
    bool SpeaksPrimary() const override {
        return m_device &&
               wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_device)) >= P::PRIMARY_SINCE;
    }
    void SetPrimarySelection(Source source) override {
        P::SET_PRIMARY_SELECTION(m_device, static_cast<typename P::SourceObject*>(source));
    }
    void DestroySource(Source source) override {
        P::DESTROY_SOURCE(static_cast<typename P::SourceObject*>(source));
    }
    void DestroyDevice() override {
        if (m_device)
            P::DESTROY_DEVICE(std::exchange(m_device, nullptr));
    }

    typename P::Manager* m_manager;
    wl_seat* m_seat;
    typename P::Device* m_device = nullptr;
};

template <class P>
std::unique_ptr<clipboard::Backend>
MakeClipboard(std::unique_ptr<Connection> connection, const Global& manager, const Global& seat,
              std::chrono::milliseconds deadline, std::size_t maxBytes) {
    const std::uint32_t version = std::min(manager.version, P::PROTOCOL.version);
    auto* boundManager = static_cast<typename P::Manager*>(
        wl_registry_bind(connection->Registry(), manager.name, P::MANAGER, version));
    auto* boundSeat = static_cast<wl_seat*>(
        wl_registry_bind(connection->Registry(), seat.name, &wl_seat_interface, 1));
    return std::make_unique<DataControlOver<P>>(std::move(connection), boundManager, boundSeat,
                                                deadline, maxBytes);
}

} // namespace

std::unique_ptr<clipboard::Backend> ConnectDataControlClipboard(std::chrono::milliseconds deadline,
                                                                std::size_t maxBytes) {
    auto connection = std::make_unique<Connection>();
    if (!connection->RoundTrip(PROBE_TIMEOUT))
        return nullptr;
    const Global* seat = connection->Find("wl_seat");
    if (!seat)
        return nullptr;
    if (const Global* manager = connection->Find(EXT_DATA_CONTROL.manager))
        return MakeClipboard<ExtProtocol>(std::move(connection), *manager, *seat, deadline,
                                          maxBytes);
    if (const Global* manager = connection->Find(WLR_DATA_CONTROL.manager))
        return MakeClipboard<WlrProtocol>(std::move(connection), *manager, *seat, deadline,
                                          maxBytes);
    return nullptr;
}

} // namespace layer::wayland
