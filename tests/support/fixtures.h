#pragma once
// Shared test helpers: a fresh settings store per test, and bounded waiting.
#include <QString>
#include <functional>

namespace testsupport {

// Points the settings store at a new empty temporary folder (TVK_CONFIG_DIR).
void freshStore();

// Processes events until pred() holds or ms milliseconds have passed; returns pred().
bool waitUntil(const std::function<bool()> &pred, int ms = 5000);

// Folder of the built programs and the files shipped beside them.
QString binDir();

// The settings the screens' tests run with against a simulated device on loopback: link
// time constants short enough that a silent device fails in about 0.3 s, no pauses, and
// English stored as the language.
void quickLinkSettings();

// The text of the language file shipped beside the program (empty when it is missing).
QString shippedLanguageFile();

} // namespace testsupport

#include "ui/runtime.h"
#include <QList>
#include <memory>

class QTemporaryDir;

namespace testsupport {

// Records every popup and answers it: by default messages are acknowledged, confirms get
// "yes", prompts and file choosers are cancelled. Installed on construction, removed on
// destruction.
struct PopupRecorder {
    QList<ui::PopupRequest> seen;
    std::function<ui::PopupAnswer(const ui::PopupRequest &)> answer;
    PopupRecorder();
    ~PopupRecorder();
    QStringList titles() const;
    QStringList texts() const;
};

// A program folder of its own: the given language file (none when text is null) and the
// pictures shipped beside the program. The runtime's GetProjectDir() points at it.
struct ProgramDir {
    std::unique_ptr<QTemporaryDir> dir;
    explicit ProgramDir(const QString &languageIni);
    ~ProgramDir();
    QString path() const;
};

// A language file with the given section names; every section holds items 0000..count-1,
// item N reading "<section>:<N>".
QString languageFile(const QStringList &sections, int count = 471);

} // namespace testsupport
