#include "platform/wnd.h"

#include "platform/text/qt_text.h"
#include "platform/windows/byte_text.h"
#include "platform/windows/window_system.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using layer::FromQt;
using layer::ToQt;

namespace {

// Messages being handled, innermost last, so Default() knows what it is defaulting. Kept
// outside the objects: a handler may delete its own object (PostNcDestroy).
struct Frame {
    CWnd* wnd;
    HWND hwnd; // read once: the object may be gone before its frame is
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Frame> g_frames;

bool Matches(const MessageMapEntry& entry, UINT message, WPARAM wParam) {
    if (entry.message != message)
        return false;
    if (message != WM_COMMAND)
        return true;
    return entry.code == HIWORD(wParam) && entry.id == LOWORD(wParam);
}

const MessageMapEntry* FindEntry(const MessageMap* map, UINT message, WPARAM wParam) {
    for (; map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* entry = map->entries; entry->invoke; ++entry)
            if (Matches(*entry, message, wParam))
                return entry;
    return nullptr;
}

const WindowRecord* RecordOf(const CWnd* wnd) {
    return wnd ? WindowSystem::Instance().Find(wnd->m_hWnd) : nullptr;
}

QWidget* WidgetOf(const CWnd* wnd) {
    const WindowRecord* record = RecordOf(wnd);
    return record ? record->widget.data() : nullptr;
}

} // namespace

namespace layer {

std::size_t MessageDepth() {
    return g_frames.size();
}

bool IsHandlingMessage(HWND hwnd, std::size_t depth) {
    const auto end =
        g_frames.begin() + static_cast<std::ptrdiff_t>(std::min(depth, g_frames.size()));
    return std::any_of(g_frames.begin(), end,
                       [hwnd](const Frame& frame) { return frame.hwnd == hwnd; });
}

} // namespace layer

CWnd::~CWnd() {
    if (!m_hWnd)
        return;
    if (const WindowRecord* record = RecordOf(this); record && record->attached == this) {
        WindowSystem::Instance().Detach(m_hWnd);
        // Now, whatever holds it: the object it would tell is going.
        WindowSystem::Instance().DestroyNow(m_hWnd);
    }
}

const MessageMap* CWnd::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    g_frames.push_back({this, m_hWnd, message, wParam, lParam});
    struct PopFrame {
        ~PopFrame() { g_frames.pop_back(); }
    } pop;
    // Nothing below touches the object after the handler runs: it may have deleted itself.
    if (const MessageMapEntry* entry = FindEntry(GetMessageMap(), message, wParam))
        return entry->invoke(this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowRecord* record = RecordOf(this);
    return record ? layer::DefaultProcessing(*record, message, wParam, lParam) : 0;
}

LRESULT CWnd::Default() {
    for (auto it = g_frames.rbegin(); it != g_frames.rend(); ++it)
        if (it->wnd == this)
            return DefWindowProc(it->message, it->wParam, it->lParam);
    return 0;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    auto& system = WindowSystem::Instance();
    const WindowRecord* record = system.Find(hWnd);
    if (!record)
        return nullptr;
    if (record->attached)
        return record->attached;
    if (CWnd* standIn = system.StandIn(hWnd))
        return standIn;
    auto standIn = std::make_unique<CWnd>();
    standIn->m_hWnd = hWnd;
    return system.KeepStandIn(hWnd, std::move(standIn));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowSystem::Instance().Send(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowSystem::Instance().Post(m_hWnd, message, wParam, lParam);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    const WindowRecord* record = RecordOf(this);
    if (!record)
        return nullptr;
    HWND child = layer::ChildWithId(*record, nID);
    return child ? FromHandle(child) : nullptr;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    const WindowRecord* record = RecordOf(this);
    if (!record)
        return FALSE;
    BOOL wasDisabled = WindowSystem::Instance().SetEnabled(m_hWnd, bEnable != FALSE);
    // A dialog's owner is kept from input by the dialog's modality, not by graying it out.
    if (record->kind != WindowKind::Dialog && record->widget)
        record->widget->setEnabled(record->enabled);
    return wasDisabled;
}

BOOL CWnd::IsWindowVisible() const {
    const QWidget* widget = WidgetOf(this);
    return widget && widget->isVisible();
}

BOOL CWnd::IsIconic() const {
    const QWidget* widget = WidgetOf(this);
    return widget && widget->isMinimized();
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    QWidget* widget = WidgetOf(this);
    if (!widget)
        return FALSE;
    BOOL wasVisible = widget->isVisible();
    const bool topLevel = widget->isWindow();
    switch (nCmdShow) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_MINIMIZE:
        widget->showMinimized();
        break;
    case SW_SHOWNORMAL:
        if (topLevel) {
            widget->showNormal();
            widget->raise();
            widget->activateWindow();
        } else {
            widget->show();
        }
        break;
    default: // SW_SHOW, SW_SHOWDEFAULT: as the launcher asked, which here is the normal state
        widget->show();
        if (topLevel)
            widget->activateWindow();
        break;
    }
    if (topLevel && widget->isVisible())
        WindowSystem::Instance().Shown(m_hWnd);
    return wasVisible;
}

void CWnd::SetFocus() {
    if (QWidget* widget = WidgetOf(this))
        widget->setFocus(Qt::OtherFocusReason);
}

void CWnd::GetWindowText(CString& text) const {
    QWidget* widget = WidgetOf(this);
    if (!widget) {
        text.Empty();
        return;
    }
    if (auto* bytes = dynamic_cast<layer::ByteText*>(widget))
        text = bytes->Text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = FromQt(button->text());
    else if (widget->isWindow())
        text = FromQt(widget->windowTitle());
    else
        text = FromQt(widget->property("text").toString());
}

void CWnd::SetWindowText(const CString& text) {
    QWidget* widget = WidgetOf(this);
    if (!widget)
        return;
    if (auto* bytes = dynamic_cast<layer::ByteText*>(widget))
        bytes->SetText(text.Str());
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(ToQt(text.Str()));
    else if (widget->isWindow())
        widget->setWindowTitle(ToQt(text.Str()));
    else
        widget->setProperty("text", ToQt(text.Str()));
}

void CWnd::SetAccessibleName(LPCTSTR name) {
    if (QWidget* widget = WidgetOf(this))
        widget->setAccessibleName(ToQt(name ? name : ""));
}

BOOL CWnd::RewriteText(const std::function<void(char* bytes, std::size_t length)>& rewrite) {
    auto* bytes = dynamic_cast<layer::ByteText*>(WidgetOf(this));
    return bytes && bytes->RewriteAscii(rewrite) ? TRUE : FALSE;
}

BOOL CWnd::TextHolds(std::string_view ascii) const {
    auto* bytes = dynamic_cast<layer::ByteText*>(WidgetOf(this));
    return bytes && bytes->HoldsAscii(ascii) ? TRUE : FALSE;
}

void CWnd::MarkTextSecret(BOOL bSecret) {
    if (auto* bytes = dynamic_cast<layer::ByteText*>(WidgetOf(this)))
        bytes->MarkTextSecret(bSecret != FALSE);
}

BOOL CWnd::IsTextSecret() const {
    auto* bytes = dynamic_cast<layer::ByteText*>(WidgetOf(this));
    return bytes && bytes->IsTextSecret();
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT nFlags) {
    const WindowRecord* record = RecordOf(this);
    if (!record)
        return FALSE;
    DWORD updated = (record->exStyle & ~remove) | add;
    if (updated == record->exStyle)
        return FALSE;
    WindowSystem::Instance().SetExStyle(m_hWnd, updated);
    if (nFlags & SWP_FRAMECHANGED)
        if (auto* bytes = dynamic_cast<layer::ByteText*>(record->widget.data()))
            bytes->ApplyExStyle(updated);
    if ((nFlags & SWP_SHOWWINDOW) && record->widget)
        record->widget->show();
    return TRUE;
}

void CWnd::MapDialogRect(RECT* rect) const {
    if (const WindowRecord* record = RecordOf(this))
        layer::MapDialogRect(*record, rect);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    WindowSystem::Instance().Destroy(m_hWnd);
    return TRUE;
}

CWnd* AfxGetActiveWindow() {
    auto& system = WindowSystem::Instance();
    if (const WindowRecord* active = system.FromWidget(QApplication::activeWindow()))
        return CWnd::FromHandle(active->hwnd);
    // No window has the desktop's focus (for example no window manager): the one shown last.
    const WindowRecord* last = system.LastShownVisible();
    return last ? CWnd::FromHandle(last->hwnd) : nullptr;
}
