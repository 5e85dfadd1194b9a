// Texts of the string table that code outside the GUI needs as well.
#pragma once

inline constexpr unsigned AFX_IDS_APP_TITLE = 57344;
inline constexpr const char* APP_TITLE_TEXT = "Hushpad";
