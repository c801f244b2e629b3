// The program's look: one style and one font family on every system.
#include "ui/runtime.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

namespace ui {

void applyProgramLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QDir fonts(QDir(GetProjectDir()).filePath(QStringLiteral("fonts")));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    // The panels' texts are measured in DejaVu Sans: where the system's own font is another
    // (Segoe UI on Windows), labels would be cut or run into their neighbours.
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        QApplication::setFont(font);
    }
}

} // namespace ui
