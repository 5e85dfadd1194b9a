#include "platform/controls/box_text.h"

namespace layer::edit {

namespace {

constexpr char16_t STAND_IN_BASE = 0xDC00;
constexpr QChar LONE_CR(char16_t(STAND_IN_BASE + '\r'));
constexpr QChar LONE_LF(char16_t(STAND_IN_BASE + '\n'));

} // namespace

void FromWindowText(QString& text) {
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return;
    QChar* data = text.data();
    qsizetype out = 0;
    for (qsizetype in = 0; in < text.size(); ++in) {
        const QChar c = data[in];
        if (c == u'\r' && in + 1 < text.size() && data[in + 1] == u'\n') {
            data[out++] = u'\n';
            ++in;
        } else if (c == u'\r') {
            data[out++] = LONE_CR;
        } else if (c == u'\n') {
            data[out++] = LONE_LF;
        } else {
            data[out++] = c;
        }
    }
    text.truncate(out);
}

void FromClipboardText(QString& text) {
    text.replace(u'\r', LONE_CR);
}

void WithoutStandIns(QString& text) {
    // A stand-in is a low surrogate without its high half: the second half of a pair (U+1F00D
    // is D83C DC0D) stays as it is.
    QChar* unit = text.data();
    for (const QChar* const end = unit + text.size(); unit < end; ++unit) {
        if (unit->isHighSurrogate() && unit + 1 < end && unit[1].isLowSurrogate())
            ++unit;
        else if (*unit == LONE_CR)
            *unit = u'\r';
        else if (*unit == LONE_LF)
            *unit = u'\n';
    }
}

} // namespace layer::edit
