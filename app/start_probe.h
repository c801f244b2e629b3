#pragma once
// Start-up measurement (bench/bench_start.cpp): when the environment variable
// TVK_START_PROBE_FD holds the number of an open file descriptor, the first time a main
// window has been painted the program writes its processor time so far, in nanoseconds and
// followed by a newline, to that descriptor, closes it and ends its event loops (exit code 0).
// Without the variable nothing is installed. Header only: the benchmark's bare Qt window
// uses it too, so both are measured at the same point.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include "platform/process.h"

#include <cstdio>

namespace startprobe {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(int fd) : QObject(qApp), m_fd(fd) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && qobject_cast<QMainWindow *>(watched)) {
            m_seen = true;
            // Once this paint is done and on the screen.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    void report()
    {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%lld\n", (long long)platform::processCpuNanoseconds());
        if (n > 0 && !platform::writeAndCloseInherited(m_fd, line, n))
            std::perror("start probe");
        qApp->removeEventFilter(this);
        QCoreApplication::exit(0);
    }
    int m_fd;
    bool m_seen = false;
};

// Installs the probe when TVK_START_PROBE_FD names a descriptor (3..1023); the application
// object must exist.
inline void installFromEnvironment()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("TVK_START_PROBE_FD", &ok);
    if (!ok || fd < 3 || fd > 1023 || !qApp)
        return;
    qApp->installEventFilter(new FirstPaint(fd));
}

} // namespace startprobe
