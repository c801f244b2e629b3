// Renders a user manual written in Markdown (GitHub dialect: headings, tables, lists, code
// and images) to a PDF file with Qt's own text layout and PDF writer.
//
//   tvk-manual-pdf SOURCE.md OUTPUT.pdf
//
// Images are looked up relative to the source file. Each top-level heading after the first
// starts a new page; pictures wider than the page are scaled to fit.
#include "ui/pdf_document.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

namespace {

constexpr qreal kImageWidth = 560; // in layout pixels (96 per inch): a little under the text width

// Pictures are scaled to fit the page; one missing (a screen this build has no picture of
// yet) leaves a note in its place. Handled from the end so earlier positions stay valid.
void loadImages(QTextDocument &doc, const QString &baseDir)
{
    QList<std::pair<int, int>> spans;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid() && it.fragment().charFormat().isImageFormat())
                spans.append({it.fragment().position(), it.fragment().length()});
    for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
        QTextCursor c(&doc);
        c.setPosition(s->first);
        c.setPosition(s->first + s->second, QTextCursor::KeepAnchor);
        QTextImageFormat img = c.charFormat().toImageFormat();
        if (!img.isValid()) { // the cursor reports the format before the selection
            c.setPosition(s->first + 1);
            img = c.charFormat().toImageFormat();
            c.setPosition(s->first);
            c.setPosition(s->first + s->second, QTextCursor::KeepAnchor);
        }
        const QString name = img.name();
        const QImage image(QFileInfo(name).isAbsolute() ? name : baseDir + "/" + name);
        if (image.isNull()) {
            std::fprintf(stderr, "tvk-manual-pdf: no picture %s, a note in its place\n",
                         qPrintable(name));
            QTextCharFormat note;
            note.setFontItalic(true);
            note.setForeground(QColor(0x8a96a3));
            c.insertText(QString("[%1]").arg(QFileInfo(name).completeBaseName()), note);
            continue;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        const qreal w = std::min<qreal>(image.width(), kImageWidth);
        img.setWidth(w);
        img.setHeight(w * image.height() / image.width());
        c.setCharFormat(img);
    }
}

} // namespace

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
    const QString baseDir = QFileInfo(src).absolutePath();

    QTextDocument doc;
    doc.setDefaultFont(pdfdoc::bodyFont());
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    pdfdoc::styleHeadings(doc, true);
    pdfdoc::styleTables(doc.rootFrame());
    loadImages(doc, baseDir);

    QString title = "TVK";
    for (const QString &line : markdown.split('\n'))
        if (line.startsWith("# ")) {
            title = line.mid(2).trimmed();
            break;
        }
    QString why;
    if (!pdfdoc::write(doc, title, QString::fromLocal8Bit(argv[2]), &why)) {
        std::fprintf(stderr, "tvk-manual-pdf: %s not written: %s\n", argv[2], qPrintable(why));
        return 1;
    }
    return 0;
}
