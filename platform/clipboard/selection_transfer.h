// One read of the clipboard's text from the program that holds it, by the X11 selection rules
// (the answer in a property of the reader's window; a large text as INCR, in pieces that the
// reader asks for by deleting the property). It does no I/O: the reader feeds it what the X
// server reported and does what each step asks. Free of Qt and xcb, so that a fuzz target can
// drive it with any reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace layer::x11 {

// A property as GetProperty (with delete) returned it.
struct PropertyValue {
    std::uint32_t type = 0; // 0 (None) when the window has no such property
    std::uint8_t format = 0;
    std::string_view bytes;
    std::uint32_t bytesAfter = 0; // what is left beyond the length asked for
};

class SelectionTransfer {
public:
    enum class Step {
        Wait,         // nothing to do until the owner answers or sends its next piece
        ReadProperty, // read and delete the property (ReadLength units at most), then Took
        Text,         // finished: the text is in TakeText()
        NoText,       // the owner has no text of the kind asked for
        TooLarge,     // the text is larger than the cap
        Broken,       // the owner broke the rules: no text to be had
    };

    // incrAtom: the atom INCR; maxBytes: the cap on the whole text.
    SelectionTransfer(std::uint32_t incrAtom, std::size_t maxBytes);

    // The owner's answer (SelectionNotify): whether it stored anything.
    Step Answered(bool hasProperty);
    // The owner's next piece is in the property (PropertyNotify, new value).
    Step PieceReady();
    // The property read after ReadProperty.
    Step Took(const PropertyValue& value);

    // The long_length of the next GetProperty, in 4-byte units: one unit more than the cap
    // still allows, so that a text over the cap shows.
    std::uint32_t ReadLength() const;
    std::string TakeText() { return std::move(m_text); }

private:
    enum class Phase { Asked, FirstRead, Pieces, PieceRead, Over };

    Step Finish(Step step);
    Step TookFirst(const PropertyValue& value);
    Step TookPiece(const PropertyValue& value);

    std::uint32_t m_incrAtom;
    std::size_t m_maxBytes;
    Phase m_phase = Phase::Asked;
    std::string m_text;
};

} // namespace layer::x11
