// The maker's web page, which the About dialog opens, and the way its button names it.
#pragma once

#include <string_view>

inline constexpr char MAKER_WEB_PAGE[] = "https://hushpad.example/";

// The address as a reader sees it on the button: host and path, without the scheme.
inline constexpr std::string_view MAKER_WEB_PAGE_SHOWN =
    std::string_view(MAKER_WEB_PAGE).substr(std::string_view(MAKER_WEB_PAGE).find("://") + 3);
