#include "platform/clipboard/reading_backend.h"
#include "common/translation.h"

#include <utility>

namespace layer::clipboard {

ReadingBackend::ReadingBackend(std::chrono::milliseconds deadline, std::size_t maxBytes)
    : m_maxBytes(maxBytes), m_deadlineLength(deadline),
      m_text(std::make_shared<const std::string>()) {
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadline);
    m_deadline.callOnTimeout([this, deadline] {
        GiveUp(Format(Tr("its text did not arrive within %lld ms"),
                      static_cast<long long>(deadline.count())));
    });
    m_waitLimit.setSingleShot(true);
    m_waitLimit.setInterval(deadline);
    m_waitLimit.callOnTimeout([this] { SettleNow(); });
}

void ReadingBackend::Abandon() {
    m_deadline.stop();
    DropRead();
}

void ReadingBackend::GiveUp(const std::string& why) {
    // Once per change: the read ends here, and only a new owner starts another.
    if (!IsReading())
        return;
    Abandon();
    SayCopyIgnored(why);
    Settled();
}

void ReadingBackend::GiveUpTooLarge() {
    GiveUp(Format(Tr("its text is larger than %zu MiB"), m_maxBytes >> 20));
}

void ReadingBackend::LetTextGo() {
    Hold({});
}

void ReadingBackend::HoldOwnCopy(std::shared_ptr<const std::string> bytes) {
    m_text = std::move(bytes);
    m_ownCopy = true;
}

void ReadingBackend::Hold(std::string text) {
    m_text = std::make_shared<const std::string>(std::move(text));
    m_ownCopy = false;
}

void ReadingBackend::Report(Change change) {
    // Copied onto the stack: a listener that copies replaces m_text.
    const News news{change, OwnCopy()};
    if (m_listener)
        m_listener(news);
    Settled();
}

void ReadingBackend::Wait(std::function<void()> then) {
    m_waiting.push_back(std::move(then));
    if (!m_waitLimit.isActive())
        m_waitLimit.start();
}

void ReadingBackend::Settled() {
    if (!HoldsWaitersBack())
        SettleNow();
}

void ReadingBackend::SettleNow() {
    m_waitLimit.stop();
    for (const std::function<void()>& then : std::exchange(m_waiting, {}))
        then();
}

} // namespace layer::clipboard
