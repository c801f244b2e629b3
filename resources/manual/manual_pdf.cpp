// Renders a user manual written in Markdown to a PDF file with Qt's own text layout and PDF
// writer (the page rules are in manual_layout.h).
//
//   tvk-manual-pdf SOURCE.md OUTPUT.pdf
//
// Images are looked up relative to the source file. What a reader would call a fault of the
// pages (manual::checkPages) is named on the error output; the PDF is written all the same,
// in memory first and then through the checked save (a failed write leaves no half file).
#include "manual_layout.h"
#include "platform/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tvk-manual-pdf SOURCE.md OUTPUT.pdf\n");
        return 2;
    }
    QFile src(QString::fromLocal8Bit(argv[1]));
    if (!src.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tvk-manual-pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(src.readAll());
    QString title = "TVK";
    for (const QString &line : markdown.split('\n'))
        if (line.startsWith("# ")) {
            title = line.mid(2).trimmed();
            break;
        }

    const QString out = QString::fromLocal8Bit(argv[2]);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&bytes);
    pdf.setTitle(title);
    pdf.setCreator("TVK");
    pdf.setResolution(300);
    QStringList missing;
    const auto doc = manual::compose(markdown, QFileInfo(src).absolutePath(), &pdf, {}, &missing);
    for (const QString &name : missing)
        std::fprintf(stderr, "tvk-manual-pdf: no picture %s, a note in its place\n", qPrintable(name));
    for (const manual::PageFault &f : manual::checkPages(*doc))
        std::fprintf(stderr, "tvk-manual-pdf: %s, page %d: %s\n", qPrintable(QFileInfo(src).fileName()),
                     f.page, qPrintable(f.what));
    manual::print(*doc, &pdf);
    QString why;
    if (bytes.data().isEmpty() || !fileio::saveFile(out, bytes.data(), &why)) {
        std::fprintf(stderr, "tvk-manual-pdf: %s not written: %s\n", argv[2],
                     qPrintable(why.isEmpty() ? QString("nothing rendered") : why));
        return 1;
    }
    return 0;
}
