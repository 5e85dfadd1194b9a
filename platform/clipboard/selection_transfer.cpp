#include "platform/clipboard/selection_transfer.h"

#include "platform/clipboard/capped_text.h"

#include <algorithm>
#include <cstring>

namespace layer::x11 {

SelectionTransfer::SelectionTransfer(std::uint32_t incrAtom, std::size_t maxBytes)
    : m_incrAtom(incrAtom), m_maxBytes(maxBytes) {}

SelectionTransfer::Step SelectionTransfer::Finish(Step step) {
    m_phase = Phase::Over;
    if (step != Step::Text)
        std::string().swap(m_text);
    return step;
}

SelectionTransfer::Step SelectionTransfer::Answered(bool hasProperty) {
    if (m_phase != Phase::Asked)
        return m_phase == Phase::Over ? Step::Wait : Finish(Step::Broken);
    if (!hasProperty)
        return Finish(Step::NoText);
    m_phase = Phase::FirstRead;
    return Step::ReadProperty;
}

SelectionTransfer::Step SelectionTransfer::PieceReady() {
    // Owners set the property before they answer, and that change is reported too: only a
    // piece after the announcement asks for a read.
    if (m_phase != Phase::Pieces)
        return Step::Wait;
    m_phase = Phase::PieceRead;
    return Step::ReadProperty;
}

SelectionTransfer::Step SelectionTransfer::Took(const PropertyValue& value) {
    switch (m_phase) {
    case Phase::FirstRead:
        return TookFirst(value);
    case Phase::PieceRead:
        return TookPiece(value);
    case Phase::Asked:
    case Phase::Pieces:
        return Finish(Step::Broken); // nothing was asked for
    case Phase::Over:
        break;
    }
    return Step::Wait;
}

SelectionTransfer::Step SelectionTransfer::TookFirst(const PropertyValue& value) {
    if (value.type == 0)
        return Finish(Step::Broken); // answered, but the property is not there
    if (value.type == m_incrAtom) {
        // The announcement of a text in pieces: a lower bound of its size as a 32-bit number,
        // which some owners leave out.
        if (value.bytesAfter != 0)
            return Finish(Step::Broken);
        if (value.format == 32 && value.bytes.size() >= 4) {
            std::uint32_t announced;
            std::memcpy(&announced, value.bytes.data(), sizeof announced);
            if (announced > m_maxBytes)
                return Finish(Step::TooLarge);
            m_text.reserve(announced);
        }
        m_phase = Phase::Pieces;
        return Step::Wait;
    }
    // UTF-8 text is a list of bytes.
    if (value.format != 8)
        return Finish(Step::Broken);
    if (!clipboard::AppendWithinCap(m_text, value.bytes, m_maxBytes) || value.bytesAfter != 0)
        return Finish(Step::TooLarge);
    return Finish(Step::Text);
}

SelectionTransfer::Step SelectionTransfer::TookPiece(const PropertyValue& value) {
    if (value.type == 0)
        return Finish(Step::Broken);
    // An empty piece ends the text, whatever its format.
    if (value.bytes.empty() && value.bytesAfter == 0)
        return Finish(Step::Text);
    if (value.format != 8)
        return Finish(Step::Broken);
    if (!clipboard::AppendWithinCap(m_text, value.bytes, m_maxBytes) || value.bytesAfter != 0)
        return Finish(Step::TooLarge);
    m_phase = Phase::Pieces;
    return Step::Wait;
}

std::uint32_t SelectionTransfer::ReadLength() const {
    const std::size_t allowed = m_maxBytes - std::min(m_maxBytes, m_text.size());
    return static_cast<std::uint32_t>(std::min<std::size_t>(allowed / 4 + 1, UINT32_MAX / 4));
}

} // namespace layer::x11
