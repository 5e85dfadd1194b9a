// The layer's worker threads: a job runs beside the window, which keeps its own thread and hears
// of the job's end as a message; a cancelled job is told to stop and heard of no more.
#include "gui_fixture.h"

#include <QCursor>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr UINT WM_JOB_DONE = WM_USER + 60;

// Lets a job go on when the test says so, or when the job is told to stop.
class Gate {
public:
    // True when opened, false when the stop came first.
    bool Wait(std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        return m_opened.wait(lock, stop, [this] { return m_open; });
    }
    void Open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_opened;
    bool m_open = false;
};

// A modeless window with a worker, which counts the messages of its jobs' ends.
class JobWindow : public CDialog {
public:
    JobWindow() : CDialog(IDD_ABOUT) { Create(IDD_ABOUT); }
    ~JobWindow() override {
        if (m_hWnd)
            DestroyWindow();
    }

    LRESULT OnJobDone(WPARAM, LPARAM) {
        ++m_told;
        m_runningWhenTold = m_worker.IsRunning();
        return 0;
    }

    CWorkerThread m_worker;
    int m_told = 0;
    BOOL m_runningWhenTold = TRUE;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(JobWindow, CDialog)
    ON_MESSAGE(WM_JOB_DONE, OnJobDone)
END_MESSAGE_MAP()

std::optional<Qt::CursorShape> OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class WorkerThreadTest : public GuiTest {};

TEST_F(WorkerThreadTest, TheJobRunsBesideTheWindowWhichHearsOfItsEndWithItsResultInPlace) {
    JobWindow window;
    Gate gate;
    std::thread::id ranOn;
    std::string result;
    ASSERT_TRUE(window.m_worker.Start(&window, WM_JOB_DONE, [&](std::stop_token stop) {
        if (gate.Wait(stop)) {
            ranOn = std::this_thread::get_id();
            result = "made on the worker";
        }
    }));
    EXPECT_TRUE(window.m_worker.IsRunning());
    EXPECT_EQ(OverrideShape(), Qt::BusyCursor) << "the pointer shows the work in the background";
    EXPECT_FALSE(window.m_worker.Start(&window, WM_JOB_DONE, [](std::stop_token) {}))
        << "one job at a time";
    Settle();
    EXPECT_EQ(window.m_told, 0) << "told before the job has returned";

    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.m_told == 1; }, 10000));
    EXPECT_FALSE(window.m_runningWhenTold) << "a new job may start from the message";
    EXPECT_EQ(result, "made on the worker");
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(OverrideShape(), std::nullopt);
    Settle();
    EXPECT_EQ(window.m_told, 1);
}

TEST_F(WorkerThreadTest, ACancelledJobIsToldToStopAndItsEndIsNeverHeardOf) {
    JobWindow window;
    Gate gate;
    std::atomic<bool> stopped = false;
    std::atomic<bool> ended = false;
    ASSERT_TRUE(window.m_worker.Start(&window, WM_JOB_DONE, [&](std::stop_token stop) {
        stopped = !gate.Wait(stop);
        ended = true;
    }));
    window.m_worker.Cancel();
    EXPECT_FALSE(window.m_worker.IsRunning());
    EXPECT_EQ(OverrideShape(), std::nullopt) << "nothing works for the user any more";
    // Another may start at once, while the first is still ending.
    ASSERT_TRUE(window.m_worker.Start(&window, WM_JOB_DONE, [](std::stop_token) {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.m_told == 1 && ended; }, 10000));
    EXPECT_TRUE(stopped) << "the job was not told to stop";
    Settle();
    EXPECT_EQ(window.m_told, 1) << "the cancelled job's end reached the window";
}

TEST_F(WorkerThreadTest, AWindowGoneBeforeItsJobEndsHearsNothingAndTheJobIsStopped) {
    Gate gate;
    std::atomic<bool> stopped = false;
    std::atomic<bool> ended = false;
    {
        JobWindow window;
        ASSERT_TRUE(window.m_worker.Start(&window, WM_JOB_DONE, [&](std::stop_token stop) {
            stopped = !gate.Wait(stop);
            ended = true;
        }));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 10000));
    EXPECT_TRUE(stopped);
    Settle();
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

// The dialog keyboard offers its keys to the dialog first: a window that keeps Escape gets no
// Cancel, and one that leaves it gets Cancel as always.
namespace {

class EscapeWindow : public CDialog {
public:
    EscapeWindow() : CDialog(IDD_MAIN) { Create(IDD_MAIN); }
    ~EscapeWindow() override {
        if (m_hWnd)
            DestroyWindow();
    }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message != WM_KEYDOWN)
            return FALSE;
        m_seen.push_back(*pMsg);
        return m_keepEscape && pMsg->wParam == VK_ESCAPE;
    }
    void OnCancel() override { ++m_cancels; }

    bool m_keepEscape = false;
    std::vector<MSG> m_seen;
    int m_cancels = 0;
};

} // namespace

TEST_F(GuiTest, AKeyOfTheDialogKeyboardGoesToPreTranslateMessageFirst) {
    EscapeWindow window;
    QWidget* about = AfxWidgetOf(window.GetDlgItem(IDC_ABOUT)->m_hWnd);
    about->setFocus();
    window.m_keepEscape = true;
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_EQ(window.m_cancels, 0) << "a key kept by PreTranslateMessage still had its meaning";
    ASSERT_EQ(window.m_seen.size(), 1u);
    EXPECT_EQ(window.m_seen[0].wParam, VK_ESCAPE);
    EXPECT_EQ(window.m_seen[0].hwnd, window.GetDlgItem(IDC_ABOUT)->m_hWnd);

    window.m_keepEscape = false;
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_EQ(window.m_cancels, 1);
    QTest::keyClick(about, Qt::Key_Tab);
    ASSERT_EQ(window.m_seen.size(), 3u);
    EXPECT_EQ(window.m_seen[2].wParam, VK_TAB);
    EXPECT_NE(QApplication::focusWidget(), about) << "Tab left to the keyboard moves on";
}
