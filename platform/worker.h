// Work that would keep the window from answering (stretching a key, opening a large sealed
// text), done on a thread of its own while the window goes on.
#pragma once

#include "platform/types.h"

#include <functional>
#include <stop_token>

class CWnd;

// One job at a time on a worker thread of its own. The job works on its own copies only, never
// on a window's state: what it needs goes in with it, and what it makes is read once its
// message has come. That message (nMessage, with wParam and lParam 0) reaches the window on the
// window's own thread after the job has returned, as a posted message does; a window destroyed
// meanwhile gets nothing. While a job runs, the pointer over the program's windows shows that
// it works in the background.
class CWorkerThread {
public:
    CWorkerThread() = default;
    // Cancels the job that runs.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // FALSE when a job runs already, or no thread can be had.
    BOOL Start(CWnd* pWnd, UINT nMessage, std::function<void(std::stop_token)> job);
    BOOL IsRunning() const { return m_job != 0; }
    // Asks the job to stop, through its stop token, and forgets it: its message never comes,
    // and Start may run another at once. The thread ends when the job returns, which it should
    // do soon after it sees the request; the program waits for it at its end.
    void Cancel();

private:
    unsigned long long m_job = 0;
};
