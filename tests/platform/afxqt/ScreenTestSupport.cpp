/*
 * Starts one process-wide offscreen QApplication with the screen installed and gives screen tests
 * their tools. When polls the top-level widgets every 5 ms and runs an action on the first
 * visible, active one a predicate accepts; it works even inside a modal loop. It also saves widget
 * pictures and records sent and posted messages as text lines that can be compared between runs.
 * Pending When timers sit in one shared set, and Fixture::TearDown drains it through DropWaiting,
 * so a window that never appeared fails the test.
 */
#include "ScreenTestSupport.h"

#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "win32/codepage.h"

// Qt and the font libraries keep caches for the life of the process; those are not the screen's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6\nleak:libfontconfig\nleak:libfreetype\nleak:libglib\nleak:libdbus\nleak:libxkbcommon\n";
}

namespace screentest {

QApplication& App() {
    // Kept to the end of the process: Qt's own caches go with it and must not be torn down before it.
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static, because QApplication keeps referring to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "afxqt_test";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);
        AfxQtInstallScreen();
        return a;
    }();
    return *app;
}

namespace {
std::set<QTimer*>& Waiting() {
    static std::set<QTimer*> s;
    return s;
}
}  // namespace

int DropWaiting() {
    int n = static_cast<int>(Waiting().size());
    // deleteLater leaves the actual deletion to the event loop, after the timers are stopped.
    for (QTimer* t : Waiting()) {
        t->stop();
        t->deleteLater();
    }
    Waiting().clear();
    return n;
}

void When(std::function<bool(QWidget*)> pred, std::function<void(QWidget*)> act, int timeoutMs) {
    auto* timer = new QTimer();
    Waiting().insert(timer);
    // Counts ticks rather than milliseconds: 5000 ms / 5 gives 1000 ticks. It is shared so the
    // copied lambda can count down. Under 5 ms gives 0, so it gives up after one tick.
    auto left = std::make_shared<int>(timeoutMs / 5);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, pred, act, left] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const bool ready = w->isVisible() && (w->isActiveWindow() || QApplication::activePopupWidget() == w);
            if (ready && pred(w)) {
                // Stopped and unregistered before act runs: act may open a modal loop, and the
                // timer must neither fire again nor count as still waiting.
                Waiting().erase(timer);
                timer->stop();
                timer->deleteLater();
                act(w);
                return;
            }
        }
        if (--*left <= 0) {
            Waiting().erase(timer);
            timer->stop();
            timer->deleteLater();
            std::fprintf(stderr, "[screentest] the expected window never showed\n");
        }
    });
    timer->start();
}

QString Q(const char* gbk) { return QString::fromStdString(win32::GbkToUtf8(gbk)); }

bool Mirrors(QWidget* w, HWND h) { return AfxQtWindowOf(w) == h; }

QWidget* Control(CWnd& dlg, int id) { return AfxQtWidget(::GetDlgItem(dlg.m_hWnd, id)); }

QPoint Centre(const QWidget* w) { return w->rect().center(); }

std::string SaveShot(QWidget* w, const std::string& name) {
    const QString dir = QStringLiteral(CORVANE_TEST_OUTPUT_DIR "/gallery/afxqt");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    AfxQtSync();
    w->grab().save(path);
    return path.toStdString();
}

namespace {
std::string Param(uintptr_t v) {
    // Values wider than 32 bits are reported as "ptr" so addresses don't differ between runs. Live
    // windows at 0x10000 or above are shown by their control id.
    if (v > 0xFFFFFFFFu) return "ptr";
    HWND h = reinterpret_cast<HWND>(v);
    if (v >= 0x10000 && IsWindow(h)) return "#" + std::to_string(GetDlgCtrlID(h));
    return std::to_string(v);
}
}  // namespace

Spy::Spy() {
    win32::SetMessageSpy([this](const win32::SpyRecord& m) {
        // Keeps only messages sent from a window procedure or posted, which leaves out direct
        // input.
        if (!m.from && !m.posted) return;
        if (m.msg == WM_PAINT || m.msg == WM_ERASEBKGND || m.msg == WM_DRAWITEM || m.msg == WM_MEASUREITEM) return;
        std::string line = "#" + std::to_string(GetDlgCtrlID(m.to)) + " ";
        char buf[96];
        if (m.msg == WM_COMMAND) {
            std::snprintf(buf, sizeof buf, "WM_COMMAND %u %u", LOWORD(m.wParam), HIWORD(m.wParam));
        } else if (m.msg == WM_NOTIFY) {
            const NMHDR* h = reinterpret_cast<const NMHDR*>(m.lParam);
            // A null header prints as "0 0".
            std::snprintf(buf, sizeof buf, "WM_NOTIFY %u %d", h ? static_cast<unsigned>(h->idFrom) : 0u, h ? static_cast<int>(h->code) : 0);
        } else {
            std::snprintf(buf, sizeof buf, "0x%04x %s %s", m.msg, Param(m.wParam).c_str(), Param(static_cast<uintptr_t>(m.lParam)).c_str());
        }
        line += buf;
        if (m.posted) line += " posted";
        m_lines.push_back(line);
    });
}

Spy::~Spy() { win32::SetMessageSpy(nullptr); }

void Fixture::SetUp() {
    App();
    AfxClearMessageLog();
}

void Fixture::TearDown() {
    // A nonzero count means some When never matched a window.
    EXPECT_EQ(DropWaiting(), 0) << "a window the test waited for never showed";
    win32::ResetWindowManager();
}

}  // namespace screentest
