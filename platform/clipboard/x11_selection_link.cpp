// The clipboard's side of the X server, over a connection of the layer's own, as any X client
// that reads the clipboard has one: Qt's own connection delivers its events to Qt, which would
// decode the text on the way. Its events are read from the event loop (a socket notifier), so
// nothing here waits for another program; only the X server itself answers requests. The
// program's own copies are served from a thread of their own (x11_selection_server.h).
#include "platform/clipboard/x11_clipboard.h"
#include "platform/clipboard/x11_selection_server.h"
#include "platform/x11/xcb.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace layer::x11 {

namespace {

int EventType(const xcb_generic_event_t* event) {
    return event->response_type & 0x7F; // the top bit marks events sent by another client
}

// Runs a function before each press of a key or mouse button anywhere in the program.
class BeforeInput final : public QObject {
public:
    explicit BeforeInput(std::function<void()> function) : m_function(std::move(function)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            m_function();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_function;
};

// How long the desktop's clipboard manager has to take the program's copy as the program ends.
constexpr std::chrono::milliseconds HAND_OVER_DEADLINE{5000};

class XcbSelectionLink final : public SelectionLink {
public:
    ~XcbSelectionLink() override {
        m_beforeInput.reset();
        m_notifier.reset();
        m_server.reset();
        for (xcb_generic_event_t* event : m_stashed)
            std::free(event);
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool Connect() {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return false;
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
            xcb_screen_next(&screen);
        if (screen.rem == 0)
            return false;
        m_root = screen.data->root;
        // Windows are named by their client's id range: those in this connection's are the
        // program's own (the clipboard's owner among them).
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_idBase = setup->resource_id_base;
        m_idMask = setup->resource_id_mask;
        m_clipboard = InternAtom(m_connection, "CLIPBOARD");
        m_utf8 = InternAtom(m_connection, "UTF8_STRING");
        m_incr = InternAtom(m_connection, "INCR");
        m_property = InternAtom(m_connection, "CLIPBOARD_TEXT");
        if (!m_clipboard || !m_utf8 || !m_incr || !m_property)
            return false;

        // XFixes answers only a client that said which version it speaks.
        const xcb_query_extension_reply_t* xfixes =
            xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return false;
        XcbPointer<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            m_connection,
            xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION,
                                     XCB_XFIXES_MINOR_VERSION),
            nullptr));
        if (!version)
            return false;
        m_xfixesNotify = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        // Its property changes give the server's time (ServerTime).
        m_watcher = CreateWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
        m_server = SelectionServer::Start();
        if (!m_server)
            return false;
        xcb_xfixes_select_selection_input(
            m_connection, m_watcher, m_clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(m_connection);
        return !xcb_connection_has_error(m_connection);
    }

    void Start(SelectionEvents& events) override {
        m_events = &events;
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                       QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { TakeEvents(); });
        // Input reaches Qt on its own connection, clipboard news on this one, and the event
        // loop may take either first. What the X server reported before a key or click (a
        // copy made just before Encrypt! was pressed) is taken in before it is handled.
        m_beforeInput = std::make_unique<BeforeInput>([this] { CatchUp(); });
        qApp->installEventFilter(m_beforeInput.get());
        TakeEventsSoon();
    }

    OwnerNews CurrentOwner() override {
        XcbPointer<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
        TakeEventsSoon();
        if (!reply || reply->owner == XCB_NONE)
            return OwnerNews::Cleared;
        return IsOwn(reply->owner) ? OwnerNews::OwnCopy : OwnerNews::NewOwner;
    }

    std::uint32_t IncrAtom() const override { return m_incr; }

    void Request(Ticket ticket, Selection selection) override {
        // A window of its own for each request, so that a late answer to an abandoned one can
        // never be taken for this one's.
        const xcb_window_t window = CreateWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
        m_requests[window] = ticket;
        xcb_convert_selection(m_connection, window,
                              selection == Selection::Primary ? xcb_atom_t(XCB_ATOM_PRIMARY)
                                                              : m_clipboard,
                              m_utf8, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    PropertyValue Take(Ticket ticket, std::uint32_t length) override {
        m_reply.reset();
        const xcb_window_t window = WindowOf(ticket);
        if (window == XCB_NONE)
            return {};
        m_reply.reset(xcb_get_property_reply(m_connection,
                                             xcb_get_property(m_connection, 1, window, m_property,
                                                              XCB_GET_PROPERTY_TYPE_ANY, 0, length),
                                             nullptr));
        TakeEventsSoon();
        if (!m_reply)
            return {};
        const auto* value = static_cast<const char*>(xcb_get_property_value(m_reply.get()));
        const int size = xcb_get_property_value_length(m_reply.get());
        return {m_reply->type, m_reply->format,
                std::string_view(value, static_cast<std::size_t>(size)), m_reply->bytes_after};
    }

    void Drop(Ticket ticket) override {
        m_reply.reset();
        const xcb_window_t window = WindowOf(ticket);
        if (window == XCB_NONE)
            return;
        m_requests.erase(window);
        // Its properties go with it, and an owner still sending pieces gets an error.
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }

    void CatchUp() override {
        if (!m_taking && m_notifier)
            TakeEvents();
    }

    void Own(Selection selection, std::shared_ptr<const std::string> bytes,
             clipboard::CopyMark mark) override {
        m_server->Own(selection == Selection::Primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : m_clipboard,
                      std::move(bytes), mark, ServerTime());
    }

    void LetCopyGo(Selection selection) override {
        m_server->LetCopyGo(selection == Selection::Primary ? xcb_atom_t(XCB_ATOM_PRIMARY)
                                                            : m_clipboard);
    }

    void HandOver() override {
        // The backend is going: nothing is reported any more.
        m_events = nullptr;
        if (xcb_connection_has_error(m_connection))
            return;
        m_server->HandOver(m_clipboard, ServerTime(), HAND_OVER_DEADLINE);
    }

private:
    xcb_window_t CreateWindow(std::uint32_t events) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, 0, window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        return window;
    }

    bool IsOwn(xcb_window_t window) const {
        return (window & ~m_idMask) == m_idBase || m_server->IsOwnWindow(window);
    }

    // The server's time now, as the ICCCM wants a new owner to give: a property change of the
    // program's own window comes back with it. Only the X server is waited for; what it sends
    // meanwhile is taken in afterwards.
    xcb_timestamp_t ServerTime() {
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_watcher, m_property,
                            XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(m_connection);
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            if (EventType(event) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->window == m_watcher) {
                    const xcb_timestamp_t time = notify->time;
                    std::free(event);
                    TakeEventsSoon();
                    return time;
                }
            }
            m_stashed.push_back(event);
        }
        return XCB_CURRENT_TIME;
    }

    xcb_window_t WindowOf(Ticket ticket) const {
        for (const auto& [window, owner] : m_requests)
            if (owner == ticket)
                return window;
        return XCB_NONE;
    }

    // Everything the X server sent. Waiting for a reply, xcb queues the events that come
    // meanwhile, and the socket no longer shows them: after a wait outside of this loop, the
    // loop runs again from the event loop.
    void TakeEvents() {
        m_taking = true;
        while (xcb_generic_event_t* raw = NextEvent()) {
            XcbPointer<xcb_generic_event_t> event(raw);
            Handle(*event);
        }
        xcb_flush(m_connection);
        m_taking = false;
        if (xcb_connection_has_error(m_connection))
            m_notifier->setEnabled(false); // the server is gone; so is the program, soon
    }

    xcb_generic_event_t* NextEvent() {
        if (m_stashed.empty())
            return xcb_poll_for_event(m_connection);
        xcb_generic_event_t* event = m_stashed.front();
        m_stashed.pop_front();
        return event;
    }

    void TakeEventsSoon() {
        if (!m_taking && m_notifier)
            QTimer::singleShot(0, m_notifier.get(), [this] { TakeEvents(); });
    }

    // News of the clipboard's owner and of the reader's requests. Errors (a destroyed window an
    // owner still wrote to) and all else: nothing to do.
    void Handle(const xcb_generic_event_t& event) {
        if (!m_events)
            return;
        const int type = EventType(&event);
        if (type == m_xfixesNotify) {
            const auto& notify =
                reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
            if (notify.selection == m_clipboard)
                m_events->OwnerChanged(NewsOf(notify));
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (const auto request = m_requests.find(notify.requestor); request != m_requests.end())
                m_events->Answered(request->second, notify.property == m_property);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (const auto request = m_requests.find(notify.window);
                request != m_requests.end() && notify.atom == m_property &&
                notify.state == XCB_PROPERTY_NEW_VALUE)
                m_events->PieceReady(request->second);
        }
    }

    OwnerNews NewsOf(const xcb_xfixes_selection_notify_event_t& notify) const {
        if (notify.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER)
            return OwnerNews::OwnerGone; // its window was destroyed or its client closed
        if (notify.owner == XCB_NONE)
            return OwnerNews::Cleared;
        return IsOwn(notify.owner) ? OwnerNews::OwnCopy : OwnerNews::NewOwner;
    }

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_idBase = 0;
    std::uint32_t m_idMask = 0;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_watcher = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    int m_xfixesNotify = -1;
    SelectionEvents* m_events = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<BeforeInput> m_beforeInput;
    bool m_taking = false;
    std::map<xcb_window_t, Ticket> m_requests;
    XcbPointer<xcb_get_property_reply_t> m_reply;
    std::unique_ptr<SelectionServer> m_server;
    // Events that came while ServerTime waited, taken in before any newer one.
    std::deque<xcb_generic_event_t*> m_stashed;
};

} // namespace

std::unique_ptr<SelectionLink> ConnectSelectionLink() {
    // Only where Qt runs on X11 too: the program's windows are on the same server.
    if (!QtConnection())
        return nullptr;
    auto link = std::make_unique<XcbSelectionLink>();
    if (!link->Connect())
        return nullptr;
    return link;
}

} // namespace layer::x11
