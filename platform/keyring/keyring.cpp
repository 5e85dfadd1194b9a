#include "platform/keyring/keyring.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>
#include <optional>
#include <string>

namespace layer::keyring {
namespace {

// The entry's name in the keyring: the Secret Service shows it as "Hushpad", with the
// attributes server=Hushpad and user=key (the README tells how to remove it by hand).
constexpr char SERVICE[] = "Hushpad";
constexpr char ENTRY[] = "key";

// A keyring that has not answered by then is taken as failed. Long enough for a person to
// type a password into the desktop's unlock prompt.
constexpr int ANSWER_DEADLINE_MS = 120'000;

// The filter has no application object; the jobs need one, and its event loop.
class ApplicationForCall {
public:
    ApplicationForCall() {
        if (!QCoreApplication::instance())
            m_app.emplace(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[12] = "hushpad-cli";
    char* m_argv[2] = {m_name, nullptr};
    std::optional<QCoreApplication> m_app;
};

std::string ReasonFor(const QKeychain::Job& job) {
    const std::string words = job.errorString().toStdString();
    const std::string said = words.empty() ? std::string() : " (\"" + words + "\")";
    switch (job.error()) {
    case QKeychain::EntryNotFound:
        // A locked keyring answers so too, although the entry is there.
        return "the keyring holds no key for Hushpad, or is locked" + said;
    case QKeychain::AccessDeniedByUser:
        return "the keyring's prompt was cancelled" + said;
    case QKeychain::AccessDenied:
        return "the keyring is locked or refused access" + said;
    case QKeychain::NoBackendAvailable:
        return "no desktop keyring is available" + said;
    default:
        return "the keyring could not be reached" + said;
    }
}

// Runs the job to its end and says how it went.
Answer Run(QKeychain::Job* job, QByteArray* secretOut = nullptr) {
    std::unique_ptr<QKeychain::Job> owned(job);
    job->setAutoDelete(false);
    // Never a file of QtKeychain's in place of the keyring: that would be the key in the clear.
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(ENTRY));
    QEventLoop loop;
    std::optional<Answer> answer;
    // The loop as context: a job that answers after the deadline finds nobody listening.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
        answer = finished->error() == QKeychain::NoError ? Answer{true, {}}
                                                         : Answer{false, ReasonFor(*finished)};
        if (secretOut && answer->done)
            *secretOut = static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData();
        loop.quit();
    });
    QTimer::singleShot(ANSWER_DEADLINE_MS, &loop, &QEventLoop::quit);
    job->start();
    if (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answer) {
        // Still running: it goes when it ends, not under the keyring's late answer.
        owned.release()->setAutoDelete(true);
        return {false, "the keyring did not answer within " +
                           std::to_string(ANSWER_DEADLINE_MS / 60'000) + " minutes"};
    }
    return *answer;
}

} // namespace

KeyAnswer ReadKey() {
    const ApplicationForCall app;
    QByteArray secret;
    KeyAnswer answer;
    static_cast<Answer&>(answer) = Run(new QKeychain::ReadPasswordJob(SERVICE), &secret);
    answer.key.assign(secret.constData(), static_cast<std::size_t>(secret.size()));
    // The job that shared these bytes has gone, so this wipes the last copy in place (a job
    // that ran past its deadline gave none).
    secret.fill('\0');
    return answer;
}

Answer StoreKey(std::string_view key) {
    const ApplicationForCall app;
    auto* job = new QKeychain::WritePasswordJob(SERVICE);
    QByteArray secret(key.data(), static_cast<qsizetype>(key.size()));
    // The job shares these bytes, and a fill while it does would only make a copy of zeros;
    // once the job has gone they are the last copy, and the fill wipes them. A job the keyring
    // did not answer in time keeps its copy until it ends.
    job->setBinaryData(secret);
    const Answer answer = Run(job);
    secret.fill('\0');
    return answer;
}

Answer RemoveKey() {
    const ApplicationForCall app;
    return Run(new QKeychain::DeletePasswordJob(SERVICE));
}

} // namespace layer::keyring
