// The text box's text between the program's bytes and the box's own characters. Two conventions
// meet there: inside the program (GetWindowText, SetWindowText) a line break is CR LF, on the
// desktop's clipboard it is LF. Only those are line breaks, each held as one LF in the box: any
// other CR or LF is a character like the rest, and every byte comes back out as it went in.
//
// A CR or LF that is no line break is held as a stand-in that decoding UTF-8 never yields (the
// unpaired low surrogate U+DC00 + its code, drawn as the replacement character), so that it is
// a character like the rest and comes back out as its byte.
#pragma once

#include <QString>

namespace layer::edit {

// The program's text, decoded (SetWindowText): CR LF is a line break, a CR or LF on its own is
// not. In place: never longer.
void FromWindowText(QString& text);
// The clipboard's text, decoded (paste, drop): every LF is a line break, and no CR is.
void FromClipboardText(QString& text);
// The stand-ins back to the characters they stand for, in place; the box's LF stays.
void WithoutStandIns(QString& text);

} // namespace layer::edit
