// Texts of the string table that code outside the GUI needs as well. The string table
// holds this title as AFX_IDS_APP_TITLE.
#pragma once

inline constexpr const char* APP_TITLE_TEXT = "Hushpad";
