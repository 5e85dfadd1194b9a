#include "platform/clipboard/x11_selection_server.h"

#include "platform/clipboard/x11_selection_owner.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace layer::x11 {

namespace {

struct OwnCommand {
    xcb_atom_t selection;
    std::shared_ptr<const std::string> bytes;
    clipboard::CopyMark mark;
    xcb_timestamp_t time;
};
struct HandOverCommand {
    xcb_atom_t selection;
    xcb_timestamp_t time;
};
struct LetGoCommand {
    xcb_atom_t selection;
};
struct StopCommand {};
using Command = std::variant<OwnCommand, LetGoCommand, HandOverCommand, StopCommand>;

// How often the thread looks for readers that stalled, at the longest.
constexpr int STALL_CHECK_MS = 1000;

} // namespace

// What the UI thread and the serving thread share: the commands and the hand-over's end under
// the mutex; the connection, its id range and the wake-up descriptor are set before the thread
// starts and never change.
struct SelectionServer::Shared {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::uint32_t idBase = 0;
    std::uint32_t idMask = 0;
    int wake = -1;

    std::mutex mutex;
    std::condition_variable handedOver;
    std::deque<Command> commands;
    bool handOverDone = false;
    bool stopped = false; // the thread has ended: nothing more is served

    std::thread thread;

    // The thread's own: its owners, by selection, and the hand-over under way.
    std::map<xcb_atom_t, std::unique_ptr<SelectionOwner>> owners;
    SelectionOwner* handingOver = nullptr;

    void Tell(Command command) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            commands.push_back(std::move(command));
        }
        const std::uint64_t one = 1;
        (void)!write(wake, &one, sizeof one);
    }

    void EndHandOver() {
        handingOver = nullptr;
        const std::lock_guard<std::mutex> lock(mutex);
        handOverDone = true;
        handedOver.notify_all();
    }

    SelectionOwner& OwnerOf(xcb_atom_t selection) {
        std::unique_ptr<SelectionOwner>& owner = owners[selection];
        if (!owner)
            owner = std::make_unique<SelectionOwner>(connection, root, selection);
        return *owner;
    }

    // Carries the commands out; false on Stop.
    bool Obey() {
        std::deque<Command> now;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            now.swap(commands);
        }
        for (Command& command : now) {
            if (std::holds_alternative<StopCommand>(command))
                return false;
            if (auto* own = std::get_if<OwnCommand>(&command)) {
                OwnerOf(own->selection).Own(std::move(own->bytes), own->mark, own->time);
            } else if (auto* letGo = std::get_if<LetGoCommand>(&command)) {
                OwnerOf(letGo->selection).LetCopyGo();
            } else if (auto* handOver = std::get_if<HandOverCommand>(&command)) {
                SelectionOwner& owner = OwnerOf(handOver->selection);
                if (owner.AskManagerToKeep(handOver->time))
                    handingOver = &owner;
                else
                    EndHandOver();
            }
        }
        return true;
    }

    void Run() {
        for (;;) {
            if (!Obey())
                break;
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                for (auto& [selection, owner] : owners) {
                    if (owner->Handle(*event))
                        break;
                }
                std::free(event);
            }
            for (auto& [selection, owner] : owners)
                owner->EndStalled();
            if (handingOver && handingOver->ManagerAnswered())
                EndHandOver();
            xcb_flush(connection);
            if (xcb_connection_has_error(connection))
                break; // the server is gone; so is the program, soon
            pollfd ready[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wake, POLLIN, 0}};
            poll(ready, 2, STALL_CHECK_MS);
            if (ready[1].revents & POLLIN) {
                std::uint64_t count;
                (void)!read(wake, &count, sizeof count);
            }
        }
        owners.clear();
        handingOver = nullptr;
        const std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        handedOver.notify_all();
    }
};

std::unique_ptr<SelectionServer> SelectionServer::Start() {
    auto shared = std::make_unique<Shared>();
    int screenNumber = 0;
    shared->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(shared->connection)) {
        xcb_disconnect(shared->connection);
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(shared->connection);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    shared->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (screen.rem == 0 || shared->wake < 0) {
        if (shared->wake >= 0)
            close(shared->wake);
        xcb_disconnect(shared->connection);
        return nullptr;
    }
    shared->root = screen.data->root;
    shared->idBase = setup->resource_id_base;
    shared->idMask = setup->resource_id_mask;
    Shared* running = shared.get();
    shared->thread = std::thread([running] { running->Run(); });
    return std::unique_ptr<SelectionServer>(new SelectionServer(std::move(shared)));
}

SelectionServer::SelectionServer(std::unique_ptr<Shared> shared) : m_shared(std::move(shared)) {}

SelectionServer::~SelectionServer() {
    m_shared->Tell(StopCommand{});
    m_shared->thread.join();
    close(m_shared->wake);
    xcb_disconnect(m_shared->connection);
}

void SelectionServer::Own(xcb_atom_t selection, std::shared_ptr<const std::string> bytes,
                          clipboard::CopyMark mark, xcb_timestamp_t time) {
    m_shared->Tell(OwnCommand{selection, std::move(bytes), mark, time});
}

void SelectionServer::LetCopyGo(xcb_atom_t selection) {
    m_shared->Tell(LetGoCommand{selection});
}

void SelectionServer::HandOver(xcb_atom_t selection, xcb_timestamp_t time,
                               std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->handOverDone = false;
    lock.unlock();
    m_shared->Tell(HandOverCommand{selection, time});
    lock.lock();
    m_shared->handedOver.wait_for(lock, deadline,
                                  [this] { return m_shared->handOverDone || m_shared->stopped; });
}

bool SelectionServer::IsOwnWindow(xcb_window_t window) const {
    return (window & ~m_shared->idMask) == m_shared->idBase;
}

} // namespace layer::x11
