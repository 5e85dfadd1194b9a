#include "platform/menu.h"

#include "common/translation.h"
#include "platform/afxwin.h"
#include "platform/dialogs/modal.h"
#include "platform/menus/menu_table.h"
#include "platform/text/qt_text.h"
#include "platform/windows/window_system.h"
#include "platform/wnd.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <unordered_map>

using layer::MenuItem;

namespace {

struct MenuRecord {
    std::vector<MenuItem> items;
    HWND systemMenuOf = nullptr; // the window whose system menu this is
};

// A stand-in never destroys its menu: the menu is the window's or the table's.
struct StandInDeleter {
    void operator()(CMenu* menu) const {
        menu->m_hMenu = nullptr;
        delete menu;
    }
};

struct MenuTable {
    std::unordered_map<HMENU, MenuRecord> menus;
    std::unordered_map<HWND, HMENU> systemMenus;
    std::unordered_map<HWND, HMENU> lastTracked;
    // What FromHandle returns, kept while the menu lives.
    std::unordered_map<HMENU, std::unique_ptr<CMenu, StandInDeleter>> standIns;
    std::uintptr_t nextHandle = 0x100;
    HMENU lastPopup = nullptr;
    HWND pendingOwner = nullptr;
    UINT pendingChoice = 0;
    void (*changed)() = nullptr;
};

void ForgetWindow(HWND hwnd, CWnd*);

MenuTable& Table() {
    static MenuTable menus = [] {
        // A window's system menu and its last popup go with the window.
        WindowSystem::Instance().OnDestroy(&ForgetWindow);
        return MenuTable{};
    }();
    return menus;
}

void ForgetWindow(HWND hwnd, CWnd*) {
    MenuTable& t = Table();
    t.lastTracked.erase(hwnd);
    if (auto it = t.systemMenus.find(hwnd); it != t.systemMenus.end())
        ::DestroyMenu(it->second);
}

layer::PopupMenuHandler g_popupHandler;

HMENU NewMenu() {
    MenuTable& t = Table();
    HMENU menu = reinterpret_cast<HMENU>(t.nextHandle++);
    t.menus.emplace(menu, MenuRecord{});
    return menu;
}

void MenuChanged() {
    if (Table().changed)
        Table().changed();
}

bool IsMinimized(HWND hwnd) {
    QWidget* widget = layer::WidgetOf(hwnd);
    return widget && widget->isMinimized();
}

// A system menu's own items are enabled by the window's state when the menu opens, as the
// title bar's menu is.
bool ItemEnabled(const MenuRecord& record, const MenuItem& item) {
    if (item.flags & MF_GRAYED)
        return false;
    if (!record.systemMenuOf)
        return true;
    if (item.id == SC_RESTORE)
        return IsMinimized(record.systemMenuOf);
    if (item.id == SC_MINIMIZE)
        return !IsMinimized(record.systemMenuOf);
    return true;
}

bool HoldsEnabled(const MenuRecord& record, UINT id) {
    for (const MenuItem& item : record.items)
        if (!(item.flags & MF_SEPARATOR) && item.id == id && ItemEnabled(record, item))
            return true;
    return false;
}

// Whether the window with the focus is leaving the screen (minimized or hidden) while the
// application is still active: the desktop takes the focus from it a moment later, and the
// toolkit then deactivates the application, which closes every open menu.
bool IsFocusLeaving() {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus && (!focus->isVisible() || focus->windowStates().testFlag(Qt::WindowMinimized));
}

// Shows the menu in its own loop and returns the chosen command, or 0.
UINT ShowMenu(const MenuRecord& record, QPoint at, HWND owner) {
    QMenu menu;
    layer::PopupMenuInfo info{owner, record.systemMenuOf != nullptr, at.x(), at.y(), {}};
    for (const MenuItem& item : record.items) {
        const bool enabled = ItemEnabled(record, item);
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            info.items.push_back({"", 0, false});
            continue;
        }
        QAction* action = menu.addAction(layer::ToQt(item.text));
        action->setData(item.id);
        action->setEnabled(enabled);
        info.items.push_back({item.text, item.id, enabled});
    }

    UINT chosen = 0;
    QObject::connect(&menu, &QMenu::triggered,
                     [&chosen](QAction* action) { chosen = action->data().toUInt(); });
    if (g_popupHandler) {
        // Answered from inside the menu's loop, as a user's choice would be.
        QPointer<QMenu> guard(&menu);
        QTimer::singleShot(0, &menu, [guard, info, &chosen] {
            UINT answer = g_popupHandler ? g_popupHandler(info) : 0;
            if (!guard)
                return;
            for (const layer::PopupMenuItem& item : info.items)
                if (answer && item.id == answer && item.enabled)
                    chosen = answer;
            guard->close();
        });
    }
    QPointer<QMenu> open(&menu);
    bool ended = false;
    layer::MenuLoopStarted(owner, [open, &chosen, &ended](int) {
        chosen = 0;
        ended = true;
        if (open)
            open->close();
    });
    // A menu asked for just after one of the program's windows left the screen (the tray's,
    // right after a click on the icon minimized the window) opens while that window still has
    // the focus, and the deactivation that follows closes it at once. It opens again then: the
    // user asked for it after the window had gone.
    const bool deactivationDue = IsFocusLeaving();
    bool closedByDeactivation = false;
    QObject::connect(&menu, &QMenu::aboutToHide, [&closedByDeactivation] {
        closedByDeactivation = QGuiApplication::applicationState() != Qt::ApplicationActive;
    });
    menu.exec(at);
    if (deactivationDue && closedByDeactivation && !chosen && !ended)
        menu.exec(at);
    layer::ModalEnded();
    return chosen;
}

} // namespace

// ---- CMenu -------------------------------------------------------------------------------

CMenu::~CMenu() {
    DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu || !layer::MenuItems(hMenu))
        return nullptr;
    auto& standIn = Table().standIns[hMenu];
    if (!standIn) {
        standIn.reset(new CMenu);
        standIn->m_hMenu = hMenu;
    }
    return standIn.get();
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (m_hMenu || !hMenu)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return ::DestroyMenu(menu);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT* lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}

// ---- Menus by handle ---------------------------------------------------------------------

HMENU CreatePopupMenu() {
    HMENU menu = NewMenu();
    Table().lastPopup = menu;
    MenuChanged();
    return menu;
}

BOOL DestroyMenu(HMENU hMenu) {
    MenuTable& t = Table();
    auto it = t.menus.find(hMenu);
    if (it == t.menus.end())
        return FALSE;
    if (it->second.systemMenuOf)
        t.systemMenus.erase(it->second.systemMenuOf);
    t.menus.erase(it);
    std::erase_if(t.lastTracked, [hMenu](const auto& entry) { return entry.second == hMenu; });
    if (t.lastPopup == hMenu)
        t.lastPopup = nullptr;
    t.standIns.erase(hMenu);
    MenuChanged();
    return TRUE;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT uIDNewItem, LPCTSTR lpNewItem) {
    auto it = Table().menus.find(hMenu);
    if (it == Table().menus.end())
        return FALSE;
    const bool separator = uFlags & MF_SEPARATOR;
    it->second.items.push_back(
        {uFlags, separator ? 0 : uIDNewItem, separator || !lpNewItem ? "" : lpNewItem});
    MenuChanged();
    return TRUE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT, int x, int y, int, HWND hWnd, const RECT*) {
    MenuTable& t = Table();
    auto it = t.menus.find(hMenu);
    if (it == t.menus.end() || !IsWindow(hWnd))
        return FALSE;
    const MenuRecord record = it->second; // the menu may change or go while it is open
    const bool system = record.systemMenuOf != nullptr;
    if (!system)
        t.lastTracked[hWnd] = hMenu;

    UINT chosen = 0;
    if (t.pendingOwner == hWnd && t.pendingChoice) {
        // Chosen already, in a menu the desktop showed on the program's behalf.
        if (HoldsEnabled(record, t.pendingChoice))
            chosen = t.pendingChoice;
        t.pendingOwner = nullptr;
        t.pendingChoice = 0;
    } else {
        chosen = ShowMenu(record, QPoint(x, y), hWnd);
    }
    // The command reaches the owner after the caller has returned, as a posted message.
    if (chosen)
        PostMessage(hWnd, system ? WM_SYSCOMMAND : WM_COMMAND,
                    system ? chosen : MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

HMENU GetSystemMenu(HWND hWnd, BOOL) {
    const WindowRecord* window = WindowSystem::Instance().Find(hWnd);
    if (!window || !(window->style & WS_SYSMENU))
        return nullptr;
    MenuTable& t = Table();
    if (auto it = t.systemMenus.find(hWnd); it != t.systemMenus.end())
        return it->second;
    HMENU menu = NewMenu();
    MenuRecord& record = t.menus[menu];
    record.systemMenuOf = hWnd;
    // The system's own commands; a window without a minimize box can only be closed.
    if (window->style & WS_MINIMIZEBOX) {
        record.items.push_back({MF_STRING, SC_RESTORE, Tr("&Restore")});
        record.items.push_back({MF_STRING, SC_MINIMIZE, Tr("Mi&nimize")});
        record.items.push_back({MF_SEPARATOR, 0, ""});
    }
    record.items.push_back({MF_STRING, SC_CLOSE, std::string(Tr("&Close")) + "\tAlt+F4"});
    t.systemMenus.emplace(hWnd, menu);
    return menu;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

namespace layer {

void SetPopupMenuHandler(PopupMenuHandler handler) {
    g_popupHandler = std::move(handler);
}

const std::vector<MenuItem>* MenuItems(HMENU menu) {
    auto it = Table().menus.find(menu);
    return it == Table().menus.end() ? nullptr : &it->second.items;
}

HMENU TrayMenuOf(HWND owner) {
    MenuTable& t = Table();
    if (auto it = t.lastTracked.find(owner); it != t.lastTracked.end())
        return it->second;
    return t.lastPopup;
}

void SetMenuChangedHandler(void (*handler)()) {
    Table().changed = handler;
}

void SetPendingChoice(HWND owner, UINT id) {
    Table().pendingOwner = id ? owner : nullptr;
    Table().pendingChoice = id;
}

void OpenSystemMenu(HWND hwnd, const QPoint& at) {
    if (HMENU menu = ::GetSystemMenu(hwnd, FALSE))
        ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), 0, hwnd, nullptr);
}

} // namespace layer
