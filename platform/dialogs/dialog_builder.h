// Dialog windows built from templates.
#pragma once

#include "platform/resources.h"

class CDialog;

namespace layer {

// The dialog's window with all its controls in template order, attached to the object,
// owned by `owner` (a top-level window of the program, or none). Not yet shown.
HWND CreateDialog(CDialog* dialog, const DialogTemplate& dialogTemplate, HWND owner);

// Loads and measures the fonts the dialog templates name, as their windows will, so that the
// first window finds them ready.
void LoadDialogFonts();
} // namespace layer
