// The program's side of global shortcuts: a grabbed key posts WM_HOTKEY to its window.
#include "common/translation.h"
#include "platform/afxwin.h"

#include "platform/clipboard/backend.h"
#include "platform/hotkeys/x11_hotkeys.h"

#include <cstdio>
#include <string>

namespace {

void SayWhy(layer::hotkeys::GrabResult result, const std::string& keys) {
    using layer::hotkeys::GrabResult;
    const char* why = nullptr;
    switch (result) {
    case GrabResult::Grabbed:
        return;
    case GrabResult::NotOnX11:
        why = Tr("global shortcuts work on X11 only; bind the command (hushpad --encrypt or "
                 "--decrypt) in the desktop's keyboard settings instead");
        break;
    case GrabResult::NotAKey:
        why = Tr("not a key (write it as in Ctrl+Alt+E)");
        break;
    case GrabResult::NoKeycode:
        why = Tr("no key of this keyboard gives it");
        break;
    case GrabResult::Taken:
        why = Tr("another program already uses this shortcut; Hushpad goes on without it");
        break;
    }
    // The text comes from the settings file: no control character reaches the terminal.
    std::string shown = keys;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    std::fprintf(
        stderr, "hushpad: %s\n",
        Format(
            // TRANSLATORS: %s is the shortcut as the settings name it, %s what is wrong with it.
            Tr("the shortcut '%s': %s"), shown.c_str(), why)
            .c_str());
}

} // namespace

BOOL RegisterHotKey(HWND hWnd, int id, LPCTSTR lpszKeys) {
    const std::string keys = lpszKeys ? lpszKeys : "";
    const auto result = layer::hotkeys::Grab(id, keys, [hWnd, id] {
        // The shortcut's command works on the copy made just before it was pressed.
        layer::clipboard::AfterCopyArrives(
            [hWnd, id] { PostMessage(hWnd, WM_HOTKEY, static_cast<WPARAM>(id), 0); });
    });
    SayWhy(result, keys);
    return result == layer::hotkeys::GrabResult::Grabbed;
}

BOOL UnregisterHotKey(HWND, int id) {
    layer::hotkeys::Release(id);
    return TRUE;
}
