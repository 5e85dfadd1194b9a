// CMenu: a menu the program builds and owns.
#pragma once

#include "platform/types.h"

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    BOOL DestroyMenu();
};
