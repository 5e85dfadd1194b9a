// Notices through the desktop's notification service, org.freedesktop.Notifications on the
// session bus. Every call to it is asynchronous: a service that is slow, or never answers, holds
// up nothing; the program hears only that a notice did not get through.
#include "platform/notice.h"

#include "platform/afxwin.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace {

constexpr char SERVICE[] = "org.freedesktop.Notifications";
constexpr char PATH[] = "/org/freedesktop/Notifications";
constexpr char INTERFACE[] = "org.freedesktop.Notifications";

// A service answers at once; one that takes longer has shown nothing the user could rely on,
// and the program tells the user another way.
constexpr int CALL_TIMEOUT_MS = 5000;
// How long a notice stays up: long enough to read a refusal, which tells the user what to do.
constexpr int NOTICE_TIMEOUT_MS = 6000;
constexpr int WARNING_TIMEOUT_MS = 12000;

struct NoticeState {
    // The service's id of the program's last notice, which the next one replaces.
    uint lastId = 0;
    // Whether the service reads markup in a notice's body, once it has said.
    bool capabilitiesKnown = false;
    bool bodyMarkup = false;
    UINT nextNumber = 1;
} g_notices;

struct Notice {
    HWND window;
    UINT failMessage;
    UINT number;
    QString summary;
    QString body;
    int timeoutMs;
};

void Failed(const Notice& notice) {
    ::PostMessage(notice.window, notice.failMessage, notice.number, 0);
}

// Calls the service and hands the answer to done, from the event loop, however it ends.
void Ask(const QDBusMessage& call, std::function<void(const QDBusMessage&)> done) {
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, CALL_TIMEOUT_MS);
    auto* watcher = new QDBusPendingCallWatcher(pending, QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         done(finished->reply());
                         finished->deleteLater();
                     });
}

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, method);
}

// The service that reads markup would take a "<" or "&" of the text for some.
QString BodyFor(const QString& text) {
    return g_notices.bodyMarkup ? text.toHtmlEscaped() : text;
}

void Notify(const Notice& notice) {
    const CWinApp* app = AfxGetApp();
    const QString appId = app ? QString::fromUtf8(app->m_appId.Str()) : QString();
    QDBusMessage call = Call("Notify");
    const QVariantMap hints{
        {"desktop-entry", appId},
        {"suppress-sound", true},
    };
    call << (app ? QString::fromUtf8(app->m_pszAppName.Str()) : QString()) << g_notices.lastId
         << appId << notice.summary << BodyFor(notice.body) << QStringList() << hints
         << notice.timeoutMs;
    Ask(call, [notice](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            Failed(notice);
            return;
        }
        g_notices.lastId = reply.arguments().constFirst().toUInt();
    });
}

} // namespace

UINT AfxShowNotice(HWND hWnd, UINT nFailMessage, LPCTSTR lpszSummary, LPCTSTR lpszBody,
                   UINT nType) {
    if (!QDBusConnection::sessionBus().isConnected())
        return 0;
    const UINT icon = nType & MB_ICONMASK;
    const Notice notice{hWnd,
                        nFailMessage,
                        g_notices.nextNumber++,
                        QString::fromUtf8(lpszSummary ? lpszSummary : ""),
                        QString::fromUtf8(lpszBody ? lpszBody : ""),
                        icon == MB_ICONEXCLAMATION || icon == MB_ICONERROR ? WARNING_TIMEOUT_MS
                                                                           : NOTICE_TIMEOUT_MS};
    if (g_notices.capabilitiesKnown) {
        Notify(notice);
        return notice.number;
    }
    Ask(Call("GetCapabilities"), [notice](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            Failed(notice);
            return;
        }
        g_notices.capabilitiesKnown = true;
        g_notices.bodyMarkup =
            reply.arguments().constFirst().toStringList().contains("body-markup");
        Notify(notice);
    });
    return notice.number;
}
