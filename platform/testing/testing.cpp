// The test hooks, each on top of the layer's own function.
#include "platform/testing/testing.h"

#include "platform/application/app_actions.h"
#include "platform/application/quit.h"
#include "platform/application/worker_threads.h"
#include "platform/controls/text_view.h"
#include "platform/shell/url_opener.h"
#include "platform/windows/window_system.h"

#include <utility>

void AfxSetModalHandler(ModalHandler handler) {
    layer::SetModalHandler(std::move(handler));
}

void AfxEndModal(int result) {
    layer::EndModal(result);
}

QWidget* AfxWidgetOf(HWND hwnd) {
    return layer::WidgetOf(hwnd);
}

HWND AfxOwnerOf(HWND hwnd) {
    return layer::OwnerOf(hwnd);
}

void AfxSetUrlOpener(std::function<bool(const std::string&)> opener) {
    layer::SetUrlOpener(std::move(opener));
}

bool AfxIsWindowEnabled(HWND hwnd) {
    const WindowRecord* record = WindowSystem::Instance().Find(hwnd);
    return record && record->enabled;
}

void AfxRunAppAction(const std::string& action,
                     std::function<void(bool, const std::string&)> tell) {
    layer::RunAppAction(action, std::move(tell));
}

void AfxFinishWorkerThreads() {
    layer::FinishWorkerThreads();
}

void AfxResetQuit() {
    layer::ResetQuit();
}

void AfxSetPopupMenuHandler(PopupMenuHandler handler) {
    layer::SetPopupMenuHandler(std::move(handler));
}

std::vector<TrayIconInfo> AfxTrayIcons() {
    return layer::TrayIcons();
}

void AfxTrayEvent(HWND hwnd, UINT id, TrayEvent event) {
    layer::DeliverTrayEvent(hwnd, id, event);
}

void AfxTrayHostMenuChoice(HWND hwnd, UINT id, UINT command) {
    layer::DeliverTrayHostMenuChoice(hwnd, id, command);
}

void AfxSetTrayMode(std::optional<TrayMode> mode) {
    layer::SetTrayMode(mode);
}

void AfxUseClipboardBackend(std::unique_ptr<layer::clipboard::Backend> backend) {
    layer::clipboard::UseBackend(std::move(backend));
}

std::size_t AfxTextBoxDecodes() {
    return layer::TextBoxDecodes();
}
