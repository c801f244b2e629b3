/*
 * Gives each test throwaway surroundings: a settings store in a new temporary folder, a program
 * folder holding a language file and the shipped icons, and a popup handler that records and
 * answers every request. quickLinkSettings writes into whichever store freshStore last set up, so
 * it must run after freshStore. ProgramDir and PopupRecorder register with the UI runtime on
 * construction and clear that registration on destruction.
 */
#include "tests/support/fixtures.h"

#include "platform/store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace testsupport {

void freshStore()
{
    // The static holder keeps the current folder alive until the next call replaces and deletes
    // it.
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>();
    qputenv("TVK_CONFIG_DIR", dir->path().toUtf8());
    store::reload();
}

bool waitUntil(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        // A last check at the deadline lets a condition that came true during the final sleep
        // still count.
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

#include <QDir>
#include <QFile>

namespace testsupport {

PopupRecorder::PopupRecorder()
{
    ui::setPopupHandler([this](const ui::PopupRequest &r) {
        seen.append(r);
        // When a test sets its own answer, that answer overrides the defaults. The request is
        // recorded either way.
        if (answer)
            return answer(r);
        ui::PopupAnswer a;
        if (r.kind == ui::PopupKind::Confirm)
            a.result = 1;
        // Confirm defaults to 1 and Prompt to -1. Every other kind gets a default-constructed
        // PopupAnswer.
        if (r.kind == ui::PopupKind::Prompt)
            a.result = -1;
        return a;
    });
}

PopupRecorder::~PopupRecorder() { ui::setPopupHandler(nullptr); }

QStringList PopupRecorder::titles() const
{
    QStringList out;
    for (const auto &r : seen)
        out << r.title;
    return out;
}

QStringList PopupRecorder::texts() const
{
    QStringList out;
    for (const auto &r : seen)
        out << r.text;
    return out;
}

ProgramDir::ProgramDir(const QString &languageIni) : dir(std::make_unique<QTemporaryDir>())
{
    // Only a null text skips the file. An empty text writes an empty language.ini.
    if (!languageIni.isNull()) {
        QFile f(dir->filePath("language.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(languageIni.toUtf8());
    }
    for (const QString &pic : QDir(binDir()).entryList({"*.ico"}))
        QFile::copy(QDir(binDir()).filePath(pic), dir->filePath(pic));
    ui::setProjectDir(dir->path());
}

ProgramDir::~ProgramDir() { ui::setProjectDir({}); }

QString ProgramDir::path() const { return dir->path(); }

QString languageFile(const QStringList &sections, int count)
{
    QString text;
    for (const QString &s : sections) {
        text += '[' + s + "]\n";
        for (int i = 0; i < count; ++i)
            text += QString("%1=%2:%3\n").arg(i, 4, 10, QChar('0')).arg(s).arg(i);
    }
    return text;
}

void quickLinkSettings()
{
    const auto timing = [](const char *name, double v) {
        store::writeString("Link", name, QString::number(v));
    };
    timing("PortTimeout", 1.0);
    timing("ReplyTimeout", 0.3);
    timing("RetryTimeout", 0.3);
    timing("Pause", 0.0);
    timing("TcpPollStep", 0.005);
    timing("MbapPolls", 60); // a silent device fails after about 0.3 s
    timing("RtuTcpPolls", 60);
    timing("ConnectTimeout", 2.0);
    timing("DigitalInputPause", 0.0);
    store::writeString("Language", "Language", "2");
}

QString shippedLanguageFile()
{
    QFile f(binDir() + "/language.ini");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace testsupport
