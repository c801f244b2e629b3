#include "tests/support/fixtures.h"

#include "ui/store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace testsupport {

void freshStore()
{
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>();
    qputenv("TVK_CONFIG_DIR", dir->path().toUtf8());
    store::reload();
}

bool waitUntil(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString binDir()
{
    const QString env = qEnvironmentVariable("TVK_TEST_BIN");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

} // namespace testsupport
