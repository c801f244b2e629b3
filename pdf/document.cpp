/*
 * Renders a Qt rich-text document as an A4 PDF and styles it first: bodyFont, styleHeadings,
 * styleTables and shadeRow set a document's look before render() prints it. render() builds the
 * whole PDF in memory. write() opens the checked save before rendering, saves the bytes, and
 * cancels the save when rendering produced nothing.
 */
#include "pdf/document.h"

#include "platform/file_io.h"

#include <QBuffer>
#include <QColor>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace pdfdoc {

QFont bodyFont()
{
    QFont font("DejaVu Sans");
    font.setPointSizeF(9.5);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void styleHeadings(QTextDocument &doc, bool pageBreaks)
{
    // Only a level-1 heading clears this, so lower headings before the first top-level one never
    // make it break a page.
    bool first = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level == 0)
            continue;
        QTextCursor c(b);
        QTextBlockFormat bf = b.blockFormat();
        if (pageBreaks && level == 1 && !first)
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        bf.setTopMargin(level == 1 ? 6 : 14);
        bf.setBottomMargin(6);
        c.setBlockFormat(bf);
        // The whole heading block is selected and merged, so it takes the colour and keeps its
        // other character formatting.
        c.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat cf;
        cf.setForeground(QColor(level == 1 ? 0x1f4e79 : 0x2c3e50));
        c.mergeCharFormat(cf);
        if (level == 1)
            first = false;
    }
}

namespace {

void applyLook(QTextTableFormat &f, int headerRows)
{
    f.setBorder(0.6);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(QColor(0xb8c2cc));
    f.setBorderCollapse(true);
    f.setCellPadding(4);
    f.setCellSpacing(0);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setBottomMargin(8);
    f.setHeaderRowCount(headerRows);
}

} // namespace

QTextTableFormat tableFormat(int headerRows)
{
    QTextTableFormat f;
    applyLook(f, headerRows);
    return f;
}

void shadeRow(QTextTable *table, int row, int column)
{
    // With column -1 every cell of the row is shaded; with column 2 only the cell at (row, 2) is.
    for (int col = 0; col < table->columns(); ++col) {
        if (column >= 0 && col != column)
            continue;
        QTextTableCell cell = table->cellAt(row, col);
        QTextCharFormat cf = cell.format();
        cf.setBackground(QColor(0xe4ebf2));
        cell.setFormat(cf);
    }
}

void styleTables(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(child)) {
            QTextTableFormat f = t->format();
            applyLook(f, 1);
            t->setFormat(f);
            shadeRow(t, 0);
        }
        // Recursing into every child frame, tables included, reaches tables nested deeper in the
        // frame tree.
        styleTables(child);
    }
}

QByteArray render(QTextDocument &doc, const QString &title)
{
    QByteArray bytes;
    {
        // The buffer and writer live in this inner block, so the PDF is complete in bytes before
        // it is returned.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return {};
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setCreator("TVK");
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        doc.print(&pdf); // unpaginated: two-centimetre margins and page numbers
    } // the writer finishes the file when it goes
    return bytes;
}

bool write(QTextDocument &doc, const QString &title, const QString &path, QString *why)
{
    // A folder that cannot be written to is found before the pages are laid out.
    fileio::CheckedSave save(path);
    if (!save.open(why))
        return false;
    const QByteArray bytes = render(doc, title);
    if (bytes.isEmpty()) {
        if (why)
            *why = QStringLiteral("nothing could be rendered");
        // Removes the temporary file; an existing file at path is untouched.
        save.cancel();
        return false;
    }
    // A failed write is not checked here: the save keeps it and commit() returns false with its
    // reason.
    save.write(bytes);
    return save.commit(why);
}

} // namespace pdfdoc
