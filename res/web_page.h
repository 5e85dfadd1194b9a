// The maker's web page, which the About dialog opens and names on its button.
#pragma once

inline constexpr char MAKER_WEB_PAGE[] = "https://hushpad.example/";
