// The program's copy served to X11 programs from the layer's own connection, by the ICCCM's
// rules: the text as UTF8_STRING and its MIME names byte for byte, as STRING and TEXT in
// Latin-1, TARGETS, TIMESTAMP and MULTIPLE, and the mark of a secret. A text larger than a
// piece goes in pieces (INCR). Each property of a requestor's has one transfer at a time; a
// transfer whose requestor takes no piece for READER_STALL, or whose window goes, is dropped,
// and nothing a requestor does stops the others or the program. Every transfer shares the
// copy's bytes, and the Latin-1 is made a piece at a time: the program holds the text once
// however many read it.
//
// One owner serves one selection (CLIPBOARD, or PRIMARY) through a window of its own. It does
// no waiting of its own: whoever runs it (x11_selection_server.h) hands it the connection's
// events, and it takes those that are its own.
#pragma once

#include "platform/clipboard/backend.h"

#include <xcb/xcb.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace layer::x11 {

// How long a program reading one of the program's copies in pieces may take for one piece
// before it is cut off.
constexpr std::chrono::milliseconds READER_STALL{10000};

class SelectionOwner {
public:
    SelectionOwner(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t selection);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Takes the selection at the server's time now, to serve these bytes marked as told; false
    // when the server did not give it (the bytes are not kept then).
    bool Own(std::shared_ptr<const std::string> bytes, clipboard::CopyMark mark,
             xcb_timestamp_t time);
    // Lets the copy's bytes go and keeps the selection: every request is refused until the next
    // Own. A transfer under way has the bytes until it ends.
    void LetCopyGo() { m_bytes.reset(); }
    bool Owns() const { return m_bytes != nullptr; }
    xcb_window_t Window() const { return m_window; }
    // Handles the event when it is this owner's (a request, the loss of the selection, a
    // requestor's property taken or window gone, an error about one of its requestors'
    // windows); false when it is none of its business.
    bool Handle(const xcb_generic_event_t& event);
    // Drops the transfers whose requestors took no piece for READER_STALL; to be called at
    // least once a second.
    void EndStalled();

    // Asks the desktop's clipboard manager to keep the copy once the program has ended (the
    // freedesktop.org clipboard manager's SAVE_TARGETS); false when the program holds no copy
    // or no manager runs. The manager then reads the copy as any requestor does, and answers.
    bool AskManagerToKeep(xcb_timestamp_t time);
    bool ManagerAnswered() const { return m_managerAnswered; }

private:
    // A transfer in pieces: the requestor's window and property.
    using Key = std::pair<xcb_window_t, xcb_atom_t>;
    struct Transfer {
        xcb_atom_t type;
        std::shared_ptr<const std::string> bytes;
        bool latin1;
        std::size_t pos; // in bytes: where the next piece starts
        std::chrono::steady_clock::time_point lastProgress;
    };

    void Requested(const xcb_selection_request_event_t& request);
    bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, bool inMultiple);
    bool ConvertMultiple(xcb_window_t requestor, xcb_atom_t property);
    bool StartText(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, bool latin1);
    void SendPiece(const Key& key);
    bool HasTransfers(xcb_window_t requestor) const;
    void EndTransfer(const Key& key);
    void EndTransfers(xcb_window_t requestor);
    std::vector<xcb_atom_t> Targets() const;
    xcb_atom_t Atom(int name) const;
    std::size_t PieceBytes() const { return m_pieceBytes; }

    xcb_connection_t* m_connection;
    xcb_atom_t m_selection;
    xcb_window_t m_window = XCB_NONE;
    std::size_t m_pieceBytes;
    struct Atoms;
    std::unique_ptr<const Atoms> m_atoms;

    std::shared_ptr<const std::string> m_bytes;
    clipboard::CopyMark m_mark = clipboard::CopyMark::None;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    std::map<Key, Transfer> m_transfers;
    // The manager's answer to HandToManager.
    bool m_managerAnswered = false;
};

} // namespace layer::x11
