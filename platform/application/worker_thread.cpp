#include "platform/worker.h"

#include "platform/afxwin.h"
#include "platform/application/worker_threads.h"
#include "platform/controls/busy_cursor.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Job {
    unsigned long long id = 0;
    std::jthread thread;
    HWND hwnd = nullptr;
    UINT message = 0;
    // Where the owner keeps its running job; null once it cancelled the job, or went.
    unsigned long long* ownerSlot = nullptr;
};

// Every job whose thread has not been joined yet, on the window's thread only.
std::vector<std::unique_ptr<Job>> g_jobs;
unsigned long long g_lastId = 0;

Job* FindJob(unsigned long long id) {
    auto it = std::find_if(g_jobs.begin(), g_jobs.end(),
                           [id](const std::unique_ptr<Job>& job) { return job->id == id; });
    return it == g_jobs.end() ? nullptr : it->get();
}

std::unique_ptr<Job> TakeJob(unsigned long long id) {
    auto it = std::find_if(g_jobs.begin(), g_jobs.end(),
                           [id](const std::unique_ptr<Job>& job) { return job->id == id; });
    if (it == g_jobs.end())
        return nullptr;
    std::unique_ptr<Job> job = std::move(*it);
    g_jobs.erase(it);
    return job;
}

// On the window's thread, once the job has returned: its thread is joined (at once: it is
// ending), and the window told, unless the job was given up.
void Finished(unsigned long long id) {
    std::unique_ptr<Job> job = TakeJob(id);
    if (!job)
        return;
    job->thread.join();
    if (!job->ownerSlot)
        return;
    *job->ownerSlot = 0;
    layer::EndBackgroundWork();
    SendMessage(job->hwnd, job->message, 0, 0);
}

} // namespace

namespace layer {

void FinishWorkerThreads() {
    for (const std::unique_ptr<Job>& job : g_jobs)
        job->thread.request_stop();
    for (const std::unique_ptr<Job>& job : g_jobs)
        if (job->thread.joinable())
            job->thread.join();
    g_jobs.clear();
}

} // namespace layer

CWorkerThread::~CWorkerThread() {
    Cancel();
}

BOOL CWorkerThread::Start(CWnd* pWnd, UINT nMessage, std::function<void(std::stop_token)> job) {
    if (m_job || !pWnd || !qApp)
        return FALSE;
    auto record = std::make_unique<Job>();
    record->id = ++g_lastId;
    record->hwnd = pWnd->m_hWnd;
    record->message = nMessage;
    record->ownerSlot = &m_job;
    const unsigned long long id = record->id;
    try {
        record->thread = std::jthread([id, job = std::move(job)](std::stop_token stop) {
            // A job tells its own failures through what it makes; nothing it throws may end
            // the program from here.
            try {
                job(stop);
            } catch (...) {
            }
            QMetaObject::invokeMethod(
                qApp, [id] { Finished(id); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return FALSE;
    }
    g_jobs.push_back(std::move(record));
    m_job = id;
    layer::BeginBackgroundWork();
    return TRUE;
}

void CWorkerThread::Cancel() {
    if (!m_job)
        return;
    if (Job* job = FindJob(m_job)) {
        job->ownerSlot = nullptr;
        job->thread.request_stop();
    }
    m_job = 0;
    layer::EndBackgroundWork();
}
