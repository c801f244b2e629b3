// The help command: the user manual in the operator's language, opened with the desktop's
// viewer for PDF files.
#include "app/info.h"

#include "i18n/language.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

DocumentViewer g_viewer;

bool desktopViewer(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

void help_set_viewer(DocumentViewer viewer) { g_viewer = std::move(viewer); }

QString help_manual_path()
{
    const char *file = language_stored() == 1 ? kManualSpanish : kManualEnglish;
    return QDir(GetProjectDir()).filePath(QString::fromUtf8(file));
}

QString help_web_site()
{
    // Shown in a popup only: a value that is empty, unreasonably long or holds control
    // characters is not used.
    QString site;
    if (!store::readString("Help", "WebSite", &site))
        return QString::fromUtf8(kDefaultWebSite);
    site = site.trimmed();
    const bool usable = !site.isEmpty() && site.size() <= 200 &&
                        std::none_of(site.begin(), site.end(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    return usable ? site : QString(kDefaultWebSite);
}

void TVK_New_Help(int, const char *, void *, int)
{
    const QString path = help_manual_path();
    // A viewer is started for any path; a missing file is caught here, before it fails
    // out of sight in another process.
    const DocumentViewer &open = g_viewer ? g_viewer : DocumentViewer(desktopViewer);
    const bool present = QFileInfo(path).isFile();
    if (present && open(path))
        return;
    const QString native = QDir::toNativeSeparators(path);
    if (present) {
        // The manual is there, but the desktop has no program for PDF files: say where the
        // file is, so that the operator can open it another way.
        MessagePopup("ERROR", info_label(651, "No program to open PDF files could be started.\n"
                                              "The manual is here:\n%1")
                                  .arg(native));
        return;
    }
    const QString site = help_web_site();
    if (!site.isEmpty())
        MessagePopup("ERROR",
                     QString("File not found. Visit %1 for find the lastest manuals.").arg(site));
    else
        MessagePopup("ERROR", info_label(650, "File not found:\n%1\nThe user manuals are "
                                              "installed with the program, in %2.")
                                  .arg(native, QDir::toNativeSeparators(GetProjectDir())));
}
