#include "platform/session/instance.h"

#include "platform/application/running_thread.h"
#include "platform/session/startup_notice.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace layer::session {
namespace {

constexpr char APPLICATION_INTERFACE[] = "org.freedesktop.Application";
constexpr char APPLICATION_INTROSPECTION[] = R"(  <interface name="org.freedesktop.Application">
    <method name="Activate">
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/>
      <arg type="av" name="parameter" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
)";

// A refused request, with the instance's reason as the error's text.
constexpr char REFUSED_ERROR_SUFFIX[] = ".Error.Refused";
// In the platform data of the program's own starts: the answer may carry the instance's note
// (a string: nothing to do). Other askers get the plain answer the interface declares.
constexpr char NOTE_WANTED_KEY[] = "hushpad-note";

// The answer comes once the request has run: long enough for a large text, or for a sealed
// one that first asks the user whether to open it and then takes the work factor's limit on a
// slow machine; a hung instance is reported, not waited for.
constexpr int CALL_TIMEOUT_MS = 5 * 60 * 1000;
// How long a --quit waits for the instance to be gone after it took the request.
constexpr int QUIT_TIMEOUT_MS = 10000;

// The object path of an application id, as the Desktop Entry specification's D-Bus
// activation has it: a.b.C becomes /a/b/C, and a dash an underscore.
QString ObjectPathOf(const std::string& appId) {
    QString path = "/" + QString::fromStdString(appId);
    path.replace('.', '/').replace('-', '_');
    return path;
}

struct Request {
    QDBusMessage message;
    std::string action;
};

struct InstanceState {
    std::string appId;
    RequestCheck check;
    RequestRun run;
} g_instance;

void Refuse(const QDBusMessage& message, const QString& name, const QString& why) {
    QDBusConnection::sessionBus().send(message.createErrorReply(name, why));
}

QVariantMap PlatformDataOf(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty() || !message.signature().endsWith("a{sv}"))
        return {};
    return qdbus_cast<QVariantMap>(arguments.last());
}

// The asker's one line: a message box's paragraphs joined.
QString OneLine(const std::string& text) {
    return QString::fromStdString(text).split('\n', Qt::SkipEmptyParts).join(' ');
}

// Answers the request once, however often it is told.
RequestTell TellerFor(const QDBusMessage& message) {
    auto told = std::make_shared<bool>(false);
    return [message, told](bool done, const std::string& text) {
        if (std::exchange(*told, true))
            return;
        if (!done) {
            Refuse(message, QString::fromStdString(g_instance.appId) + REFUSED_ERROR_SUFFIX,
                   OneLine(text));
            return;
        }
        QDBusMessage reply = message.createReply();
        if (PlatformDataOf(message).value(NOTE_WANTED_KEY).toBool())
            reply << OneLine(text);
        QDBusConnection::sessionBus().send(reply);
    };
}

// On the event loop: the request runs, and its asker hears how it went once it has run, or
// sooner when the run tells it so.
void Answer(const Request& request) {
    const std::string why = g_instance.check(request.action);
    if (!why.empty()) {
        Refuse(request.message, QString::fromStdString(g_instance.appId) + REFUSED_ERROR_SUFFIX,
               QString::fromStdString(why));
        return;
    }
    QMetaObject::invokeMethod(
        qApp,
        [action = request.action, tell = TellerFor(request.message)] {
            g_instance.run(action, tell);
        },
        Qt::QueuedConnection);
}

// Only the session's own user may drive the program; a session bus normally lets no one
// else connect, and this makes sure of it.
bool IsFromOurUser(const QDBusMessage& message) {
    const QDBusReply<uint> uid =
        QDBusConnection::sessionBus().interface()->serviceUid(message.service());
    return uid.isValid() && uid.value() == getuid();
}

// The launcher that asked (started with DBusActivatable) shows the start as busy until it
// hears that the start is over; the id comes in the call's platform data.
void EndLaunchersNotice(const QDBusMessage& message) {
    EndStartupNotice(PlatformDataOf(message).value("desktop-startup-id").toString().toStdString());
}

void Receive(const QDBusMessage& message) {
    if (!IsFromOurUser(message)) {
        Refuse(message, "org.freedesktop.DBus.Error.AccessDenied",
               "only the session's own user may ask this");
        return;
    }
    EndLaunchersNotice(message);
    const QString member = message.member();
    const QString signature = message.signature();
    Request request{message, {}};
    if (member == "Activate" && signature == "a{sv}") {
        request.action.clear();
    } else if (member == "ActivateAction" && signature == "sava{sv}") {
        request.action = message.arguments().value(0).toString().toStdString();
        // "" is not an action; without this it would pass for Activate.
        if (request.action.empty()) {
            Refuse(message, "org.freedesktop.DBus.Error.InvalidArgs", "no action named");
            return;
        }
    } else if (member == "Open") {
        Refuse(message, "org.freedesktop.DBus.Error.NotSupported", "Hushpad opens no files");
        return;
    } else {
        Refuse(message, "org.freedesktop.DBus.Error.UnknownMethod",
               "no method " + member + " with signature " + signature);
        return;
    }
    // Also while the program starts: a request then comes in a loop that waits on the user (the
    // first start's Quick Help, the keyring's unlock prompt), and the check answers it at once.
    // None is kept for later, when its asker has long moved on.
    Answer(request);
}

class ApplicationObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return APPLICATION_INTROSPECTION; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.interface() != APPLICATION_INTERFACE && !message.interface().isEmpty())
            return false;
        // The bus library may call from its own thread; the program's state lives on the
        // event loop's.
        QMetaObject::invokeMethod(
            qApp, [message] { Receive(message); }, Qt::QueuedConnection);
        return true;
    }
};

// The launcher's hints for the window it is about to raise, passed on as the Desktop Entry
// specification names them.
QVariantMap PlatformData(const std::string& startupId) {
    QVariantMap data{{NOTE_WANTED_KEY, true}};
    if (!startupId.empty())
        data.insert("desktop-startup-id", QString::fromStdString(startupId));
    if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN"); token && *token)
        data.insert("activation-token", QString::fromLocal8Bit(token));
    return data;
}

bool HasOwner(QDBusConnection& bus, const QString& name) {
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

// Whether the process that owned the name (by its unique name) has left the bus.
bool WaitUntilGone(QDBusConnection& bus, const QString& uniqueName, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (HasOwner(bus, uniqueName)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

namespace {

// What the bus says to the claim, from any thread; the object stays exported only when the
// name is ours.
ClaimResult AskTheBus(const std::string& appId, ApplicationObject* object) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        return {Claim::NoBus, why.isEmpty() ? std::string("not connected") : why.toStdString()};
    }
    const QString path = ObjectPathOf(appId);
    if (!bus.registerVirtualObject(path, object))
        return {Claim::NoBus, "cannot export " + path.toStdString()};
    // Not queued behind an owner and never given away: exactly one start wins the name.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QString::fromStdString(appId),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        bus.unregisterObject(path);
        return {Claim::NoBus, reply.error().message().toStdString()};
    }
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(path);
        return {Claim::HeldByAnother, {}};
    }
    return {Claim::Ours, {}};
}

} // namespace

ClaimResult ClaimInstance(const std::string& appId, RequestCheck check, RequestRun run,
                          const std::function<void()>& meanwhile) {
    g_instance.appId = appId;
    g_instance.check = std::move(check);
    g_instance.run = std::move(run);
    // Made here, the toolkit's child: it lives on this thread and goes with the toolkit,
    // before the bus library does.
    auto* object = new ApplicationObject;
    object->setParent(qApp);
    ClaimResult result;
    std::thread asking;
    try {
        asking =
            StartThreadBeside([&result, &appId, object] { result = AskTheBus(appId, object); });
    } catch (const std::system_error&) {
        result = AskTheBus(appId, object);
    }
    try {
        if (meanwhile)
            meanwhile();
    } catch (...) {
        if (asking.joinable())
            asking.join();
        throw;
    }
    if (asking.joinable())
        asking.join();
    if (result.claim != Claim::Ours)
        delete object;
    return result;
}

int HandOver(const std::string& appId, const std::string& action, const std::string& startupId,
             std::string& said) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromStdString(appId);
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(service);
    if (!owner.isValid()) {
        said = "no running Hushpad can be reached: " + owner.error().message().toStdString();
        return 1;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, ObjectPathOf(appId), APPLICATION_INTERFACE,
                                       action.empty() ? "Activate" : "ActivateAction");
    if (action.empty())
        call << PlatformData(startupId);
    else
        call << QString::fromStdString(action) << QVariantList() << PlatformData(startupId);
    const QDBusMessage reply = bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    const bool quitting = action == "quit";
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == service + REFUSED_ERROR_SUFFIX) {
            said = reply.errorMessage().toStdString();
            return 1;
        }
        // An instance that ends may leave before its answer is out.
        if (quitting && WaitUntilGone(bus, owner.value(), QUIT_TIMEOUT_MS))
            return 0;
        said =
            "the running Hushpad did not take the request: " + reply.errorMessage().toStdString();
        return 1;
    }
    if (quitting && !WaitUntilGone(bus, owner.value(), QUIT_TIMEOUT_MS)) {
        said = "the running Hushpad took the request but has not ended";
        return 1;
    }
    if (!reply.arguments().isEmpty())
        said = reply.arguments().value(0).toString().toStdString();
    return 0;
}

} // namespace layer::session
