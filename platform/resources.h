// The program's resources as data: dialog templates (controls, identifiers, texts, positions
// in dialog units, styles), the string table and the icons. The program hands its table to
// the layer at start-up (AfxSetResourceTable); the layer builds windows from it.
#pragma once

#include "platform/types.h"

#include <vector>

// Control classes of a template.
inline constexpr const char* WC_BUTTON = "BUTTON";
inline constexpr const char* WC_EDIT = "EDIT";
inline constexpr const char* WC_STATIC = "STATIC";
inline constexpr const char* WC_LISTBOX = "LISTBOX";

struct ControlTemplate {
    const char* className;
    int id;
    const char* text;
    int x, y, cx, cy; // dialog units
    DWORD style;
    DWORD exStyle = 0;
    UINT icon = 0; // static icons (SS_ICON): the icon resource drawn
};

// The caption and the controls' texts are in English, marked for the catalog (N_); the layer
// shows them translated. A template for one language ("de") lays out the same dialog with the
// same controls where its texts need other room; the one without a language is for all others.
struct DialogTemplate {
    UINT id;
    const char* caption;
    int x, y, cx, cy; // dialog units
    DWORD style;
    const char* fontFace;
    int fontPoints;
    int fontWeight;
    std::vector<ControlTemplate> controls; // template order, which is the tab order
    const char* language = nullptr;
};

struct StringResource {
    UINT id;
    const char* text;
};

// An icon in the sizes it is drawn for, each an XPM image, and optionally the name the
// desktop's icon theme knows it by once installed; the tray icon is drawn from the theme
// where it has that name, in whatever size and scale the tray wants, else from the images.
struct IconResource {
    UINT id;
    std::vector<const char* const*> images;
    const char* themeName = nullptr;
};

struct ResourceTable {
    std::vector<DialogTemplate> dialogs;
    std::vector<StringResource> strings;
    std::vector<IconResource> icons;
};

// The table every later look-up uses. It must outlive the program's windows.
void AfxSetResourceTable(const ResourceTable& table);

class CString;
BOOL LoadString(UINT nID, CString& text);
HICON LoadIcon(UINT nIDResource);
