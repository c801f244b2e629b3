#include "manual_layout.h"
#include "pdf/document.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace manual {
namespace {

// Sizes in millimetres and points; the layout's own unit is the pixel of a 96-dpi screen
// (margins, picture sizes), scaled by the layout to the printer's resolution.
constexpr qreal kMarginSideMm = 20, kMarginTopMm = 18, kMarginBottomMm = 20;
constexpr qreal kPageNumberFromBottomMm = 11;
constexpr qreal kBodyPt = 9.5, kCodePt = 8.5, kInlineCodePt = 8.75, kSmallestCodePt = 6.5;
constexpr qreal kScreenPx = 96;
// A screenshot is printed at this share of its pixel size (small enough to keep a page for
// more than one picture, large enough for the program's texts to be read)...
constexpr qreal kShotScale = 0.8;
// ...and may be made smaller, down to this share of that size (see also kSmallestShotScale),
// rather than leave the bottom of a page empty.
constexpr qreal kSmallestShrink = 0.7;
// A picture is never taller than this share of the text height.
constexpr qreal kTallestPicture = 0.62;
// The last page of a chapter holding less than this share of a page is pulled back onto the
// page before when a picture there can be made small enough.
constexpr qreal kStrandedShare = 0.2;
const QString kMonospace = QStringLiteral("DejaVu Sans Mono");
// The smallest height a picture may be given, kept in its format.
constexpr int kSmallestHeight = QTextFormat::UserProperty + 1;
// However a screenshot is fitted, it keeps at least this share of its pixel size, below which
// the program's own texts in it could no longer be read.
constexpr qreal kSmallestShotScale = 0.45;

qreal mmToScreenPx(qreal mm) { return mm * kScreenPx / 25.4; }

// The page geometry in the printer's pixels, in which the layout reports positions:
// page n (from 0) covers n * pageHeight to (n + 1) * pageHeight.
struct Geometry {
    qreal pageWidth = 0, pageHeight = 0, top = 0, bottom = 0, side = 0, scale = 1;

    explicit Geometry(const QTextDocument &doc)
    {
        const QPaintDevice *dev = doc.documentLayout()->paintDevice();
        const qreal dpi = dev ? dev->logicalDpiY() : kScreenPx;
        scale = dpi / kScreenPx;
        pageWidth = doc.pageSize().width();
        pageHeight = doc.pageSize().height();
        top = kMarginTopMm * dpi / 25.4;
        bottom = kMarginBottomMm * dpi / 25.4;
        side = kMarginSideMm * dpi / 25.4;
    }
    int page(qreal y) const { return int(std::floor(y / pageHeight)); }
    qreal textTop(int p) const { return p * pageHeight + top; }
    qreal textBottom(int p) const { return (p + 1) * pageHeight - bottom; }
    qreal textHeight() const { return pageHeight - top - bottom; }
    qreal textRight() const { return pageWidth - side; }
};

bool isImageBlock(const QTextBlock &b)
{
    return b.text() == QString(QChar::ObjectReplacementCharacter);
}

bool isContent(const QTextBlock &b) { return !b.text().trimmed().isEmpty(); }

bool isHeading(const QTextBlock &b) { return b.blockFormat().headingLevel() > 0; }

QTextTable *tableOf(const QTextBlock &b)
{
    return QTextCursor(b).currentTable();
}

// Where the block's lines are placed from (document coordinates). A line the layout moved
// to the next page keeps the block's position and carries the move in its own offset.
QPointF origin(const QTextDocument &doc, const QTextBlock &b)
{
    return doc.documentLayout()->blockBoundingRect(b).topLeft();
}

qreal lineTop(const QTextDocument &doc, const QTextBlock &b, int line)
{
    return origin(doc, b).y() + b.layout()->lineAt(line).y();
}

qreal lineBottom(const QTextDocument &doc, const QTextBlock &b, int line)
{
    const QTextLine l = b.layout()->lineAt(line);
    return origin(doc, b).y() + l.y() + l.height();
}

qreal blockTop(const QTextDocument &doc, const QTextBlock &b)
{
    return b.layout()->lineCount() ? lineTop(doc, b, 0)
                                   : doc.documentLayout()->blockBoundingRect(b).top();
}

// The bottom of what a block belongs to: a table's whole frame for a block in a table.
qreal unitBottom(const QTextDocument &doc, const QTextBlock &b)
{
    if (QTextTable *t = tableOf(b)) {
        qreal y = 0;
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextBlock cb = t->cellAt(r, c).lastCursorPosition().block();
                if (cb.layout()->lineCount())
                    y = std::max(y, lineBottom(doc, cb, cb.layout()->lineCount() - 1));
            }
        return y;
    }
    const int n = b.layout()->lineCount();
    return n ? lineBottom(doc, b, n - 1) : doc.documentLayout()->blockBoundingRect(b).bottom();
}

QTextBlock nextContent(QTextBlock b)
{
    for (b = b.next(); b.isValid(); b = b.next())
        if (isContent(b))
            return b;
    return {};
}

QTextBlock previousContent(QTextBlock b)
{
    for (b = b.previous(); b.isValid(); b = b.previous())
        if (isContent(b))
            return b;
    return {};
}

// ---- Styling ------------------------------------------------------------------------

// Code in a paragraph or a table is set in one monospaced face a little smaller than the
// text, so that its lines keep the height of the lines around it.
void styleInlineCode(QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().hasProperty(QTextFormat::BlockCodeFence))
            continue;
        QList<std::pair<int, int>> spans;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.fontFixedPitch() || f.fontFamilies().toStringList().contains("monospace"))
                spans.append({it.fragment().position(), it.fragment().length()});
        }
        for (const auto &[pos, len] : spans) {
            QTextCursor c(&doc);
            c.setPosition(pos);
            c.setPosition(pos + len, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setFontFamilies({kMonospace});
            f.setFontPointSize(kInlineCodePt);
            c.mergeCharFormat(f);
        }
    }
}

// Code blocks: a tinted band; each listing in one size, the largest (up to kCodePt) at which
// its longest line fits the text width, or, below kSmallestCodePt, wrapped at spaces.
void styleCodeBlocks(QTextDocument &doc, const QPaintDevice *device, qreal textWidth)
{
    QTextBlock b = doc.begin();
    while (b.isValid()) {
        if (!b.blockFormat().hasProperty(QTextFormat::BlockCodeFence)) {
            b = b.next();
            continue;
        }
        QList<QTextBlock> listing;
        for (; b.isValid() && b.blockFormat().hasProperty(QTextFormat::BlockCodeFence); b = b.next())
            listing.append(b);
        QFont font(kMonospace);
        font.setPointSizeF(kCodePt);
        qreal widest = 0;
        const qreal indent = 6 * device->logicalDpiX() / kScreenPx * 2;
        for (const QTextBlock &l : listing)
            for (const QString &line : l.text().split(QChar::LineSeparator))
                widest = std::max(widest, QFontMetricsF(font, device).horizontalAdvance(line));
        qreal size = kCodePt;
        bool wrap = false;
        if (widest > textWidth - indent) {
            size = std::floor(kCodePt * (textWidth - indent) / widest * 4) / 4;
            if (size < kSmallestCodePt) {
                size = kSmallestCodePt;
                wrap = true;
            }
        }
        for (int i = 0; i < listing.size(); ++i) {
            QTextCursor c(listing[i]);
            QTextBlockFormat bf = listing[i].blockFormat();
            bf.setBackground(QColor(0xf2f4f7));
            bf.setLeftMargin(6);
            bf.setRightMargin(6);
            bf.setNonBreakableLines(!wrap);
            bf.setTopMargin(i == 0 ? 4 : 0);
            bf.setBottomMargin(i == listing.size() - 1 ? 8 : 0);
            c.setBlockFormat(bf);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat cf;
            cf.setFontFamilies({kMonospace});
            cf.setFontPointSize(size);
            c.mergeCharFormat(cf);
            c.mergeBlockCharFormat(cf);
        }
    }
}

void styleTables(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(child)) {
            // A table straight after a code block gets an empty first block in its first
            // cell from the Markdown reader, which puts that header a line lower.
            for (int r = 0; r < t->rows(); ++r)
                for (int col = 0; col < t->columns(); ++col) {
                    const QTextTableCell cell = t->cellAt(r, col);
                    QTextCursor c = cell.firstCursorPosition();
                    while (c.block().text().isEmpty()
                           && c.block() != cell.lastCursorPosition().block())
                        c.deleteChar();
                }
            QTextTableFormat f = t->format();
            f.merge(pdfdoc::tableFormat(1)); // the header again on every page the table reaches
            f.setTopMargin(4);
            t->setFormat(f);
            pdfdoc::shadeRow(t, 0);
            for (int col = 0; col < t->columns(); ++col) {
                const QTextTableCell cell = t->cellAt(0, col);
                // The reader drops the header's bold in that same case.
                QTextCursor c = cell.firstCursorPosition();
                c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                c.mergeCharFormat(bold);
            }
        }
        styleTables(child);
    }
}

// Pictures at a readable share of their size, no wider than the text and no taller than
// most of a page; one missing (a screen this build has no picture of yet) leaves a note in
// its place. Handled from the end so earlier positions stay valid.
void loadImages(QTextDocument &doc, const QString &baseDir, qreal textWidth, qreal textHeight,
                QStringList *missing)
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
            if (missing)
                missing->append(name);
            QTextCharFormat note;
            note.setFontItalic(true);
            note.setForeground(QColor(0x8a96a3));
            c.insertText(QString("[%1]").arg(QFileInfo(name).completeBaseName()), note);
            continue;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        qreal w = std::min<qreal>(image.width() * kShotScale, textWidth);
        qreal h = w * image.height() / image.width();
        if (h > textHeight * kTallestPicture) {
            h = textHeight * kTallestPicture;
            w = h * image.width() / image.height();
        }
        img.setWidth(w);
        img.setHeight(h);
        img.setProperty(kSmallestHeight,
                        std::min(h, std::max(h * kSmallestShrink, image.height() * kSmallestShotScale)));
        c.setCharFormat(img);
    }
}

// ---- Fitting the pages --------------------------------------------------------------

QTextCursor selectImage(const QTextBlock &b)
{
    QTextCursor c(b);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return c;
}

// Makes the picture of block b `by` printer pixels lower (its width in proportion), unless
// that takes it below kSmallestShrink of its first size.
bool shrinkPicture(const QTextBlock &b, qreal by, const Geometry &g)
{
    QTextCursor c = selectImage(b);
    QTextImageFormat img = c.charFormat().toImageFormat();
    if (!img.isValid() || img.height() <= 0)
        return false;
    const qreal height = img.height() - by / g.scale;
    if (height < img.property(kSmallestHeight).toReal())
        return false;
    img.setWidth(img.width() * height / img.height());
    img.setHeight(height);
    c.setCharFormat(img);
    return true;
}

// A picture pushed to the next page, where the page before has room for it at a size it may
// still take, is made small enough to stay there.
bool shrinkPushedPicture(QTextDocument &doc, const Geometry &g)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!isImageBlock(b) || tableOf(b) || !b.layout()->lineCount())
            continue;
        const QTextBlock prev = previousContent(b);
        if (!prev.isValid())
            continue;
        const qreal prevBottom = unitBottom(doc, prev);
        const int prevPage = g.page(prevBottom - 1);
        const qreal top = lineTop(doc, b, 0);
        if (g.page(top) <= prevPage)
            continue;
        const qreal height = lineBottom(doc, b, 0) - top;
        const qreal gap = (prev.blockFormat().bottomMargin() + b.blockFormat().topMargin() + 6)
                          * g.scale;
        const qreal free = g.textBottom(prevPage) - prevBottom - gap;
        if (free > 0 && shrinkPicture(b, height - free, g))
            return true;
    }
    return false;
}

// The last page of a chapter with only a few lines on it: the largest picture of the page
// before is made smaller by their height, so that they move up to it.
bool pullBackStrandedLines(QTextDocument &doc, const Geometry &g, QSet<int> &tried)
{
    const int pages = doc.pageCount();
    QList<qreal> filledTo(pages, -1);
    QList<QTextBlock> firstOnPage(pages);
    QList<QTextBlock> tallestPicture(pages);
    QList<qreal> tallest(pages, 0);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!isContent(b))
            continue;
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const int page = std::clamp(g.page(lineTop(doc, b, i)), 0, pages - 1);
            filledTo[page] = std::max(filledTo[page], lineBottom(doc, b, i));
            if (!firstOnPage[page].isValid())
                firstOnPage[page] = b;
        }
        if (isImageBlock(b) && !tableOf(b) && b.layout()->lineCount()) {
            const int page = std::clamp(g.page(lineTop(doc, b, 0)), 0, pages - 1);
            const qreal h = lineBottom(doc, b, 0) - lineTop(doc, b, 0);
            if (h > tallest[page]) {
                tallest[page] = h;
                tallestPicture[page] = b;
            }
        }
    }
    for (int q = 1; q < pages; ++q) {
        const bool chapterEnds = q + 1 == pages
                                 || (firstOnPage[q + 1].isValid()
                                     && firstOnPage[q + 1].blockFormat().headingLevel() == 1);
        if (!chapterEnds || !firstOnPage[q].isValid()
            || firstOnPage[q].blockFormat().headingLevel() == 1 || tried.contains(q))
            continue;
        const qreal stranded = filledTo[q] - g.textTop(q);
        if (stranded > g.textHeight() * kStrandedShare)
            continue;
        tried.insert(q);
        if (tallestPicture[q - 1].isValid()
            && shrinkPicture(tallestPicture[q - 1], stranded + 12 * g.scale, g))
            return true;
        // Otherwise the last section of the page before moves over to join them, when that
        // page stays at least half full.
        QTextBlock last;
        for (QTextBlock b = firstOnPage[q - 1]; b.isValid() && b != firstOnPage[q]; b = b.next())
            if (isHeading(b) && !tableOf(b) && b.layout()->lineCount())
                last = b;
        if (last.isValid() && !(last.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            && lineTop(doc, last, 0) - g.textTop(q - 1) >= g.textHeight() / 2) {
            QTextBlockFormat bf = last.blockFormat();
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(last).setBlockFormat(bf);
            return true;
        }
    }
    return false;
}

// The bottom of what must stand on a heading's page: a short first paragraph whole, the
// first two lines of a long one, a table's header and first row, a picture.
qreal neededBelow(const QTextDocument &doc, const QTextBlock &next)
{
    if (QTextTable *t = tableOf(next)) {
        const QTextBlock cell = t->cellAt(std::min(1, t->rows() - 1), 0).firstCursorPosition().block();
        return cell.layout()->lineCount() ? lineBottom(doc, cell, 0) : unitBottom(doc, next);
    }
    const int lines = next.layout()->lineCount();
    if (!lines)
        return unitBottom(doc, next);
    if (isHeading(next))
        return lineBottom(doc, next, 0);
    return lineBottom(doc, next, (lines <= 4 ? lines : 2) - 1);
}

// A heading whose text would start on the next page goes to that page, together with the
// headings straight above it.
bool keepHeadingsWithText(QTextDocument &doc, const Geometry &g)
{
    for (QTextBlock h = doc.begin(); h.isValid(); h = h.next()) {
        if (!isHeading(h) || tableOf(h) || !h.layout()->lineCount())
            continue;
        const QTextBlock next = nextContent(h);
        if (!next.isValid() || !next.layout()->lineCount())
            continue;
        if (g.page(lineTop(doc, h, 0)) == g.page(neededBelow(doc, next) - 1))
            continue;
        QTextBlock start = h;
        for (QTextBlock p = previousContent(start); p.isValid() && isHeading(p) && !tableOf(p);
             p = previousContent(start))
            start = p;
        if (start.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            continue;
        const QTextBlock before = previousContent(start);
        if (!before.isValid()
            || g.page(unitBottom(doc, before) - 1) < g.page(lineTop(doc, start, 0)))
            continue; // already at the top of its page: a break would not help
        QTextBlockFormat bf = start.blockFormat();
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(start).setBlockFormat(bf);
        return true;
    }
    return false;
}

// Lays the whole document out again. A format changed after the first layout leaves some
// blocks (list items, paragraphs after a picture) without lines until the layout starts over.
void layOut(QTextDocument &doc)
{
    doc.markContentsDirty(0, doc.characterCount());
    doc.documentLayout()->documentSize();
}

void fitPages(QTextDocument &doc)
{
    const Geometry g(doc);
    QSet<int> tried;
    for (int round = 0; round < 400; ++round) {
        layOut(doc);
        if (shrinkPushedPicture(doc, g) || keepHeadingsWithText(doc, g)
            || pullBackStrandedLines(doc, g, tried))
            continue;
        break;
    }
}

} // namespace

std::unique_ptr<QTextDocument> compose(const QString &markdown, const QString &baseDir,
                                       QPagedPaintDevice *device, const Options &options,
                                       QStringList *missing)
{
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageMargins(QMarginsF(0, 0, 0, 0));

    auto doc = std::make_unique<QTextDocument>();
    QFont font("DejaVu Sans");
    font.setPointSizeF(kBodyPt);
    font.setStyleStrategy(QFont::PreferNoShaping); // no ligatures: words copy and search as written
    doc->setDefaultFont(font);
    doc->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    doc->documentLayout()->setPaintDevice(device);
    doc->setPageSize(QSizeF(device->width(), device->height()));
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.setLeftMargin(mmToScreenPx(kMarginSideMm));
    root.setRightMargin(mmToScreenPx(kMarginSideMm));
    root.setTopMargin(mmToScreenPx(kMarginTopMm));
    root.setBottomMargin(mmToScreenPx(kMarginBottomMm));
    doc->rootFrame()->setFrameFormat(root);

    const qreal textWidthPx = mmToScreenPx(210 - 2 * kMarginSideMm);
    const qreal textHeightPx = mmToScreenPx(297 - kMarginTopMm - kMarginBottomMm);
    pdfdoc::styleHeadings(*doc, true);
    styleInlineCode(*doc);
    if (options.fitPages)
        styleCodeBlocks(*doc, device, textWidthPx * device->logicalDpiX() / kScreenPx);
    styleTables(doc->rootFrame());
    loadImages(*doc, baseDir, textWidthPx - 2, textHeightPx, missing);
    if (options.fitPages)
        fitPages(*doc);
    layOut(*doc);
    return doc;
}

void print(QTextDocument &doc, QPagedPaintDevice *device)
{
    const Geometry g(doc);
    QPainter p(device);
    QFont numberFont("DejaVu Sans");
    numberFont.setPointSizeF(8.5);
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device->newPage();
        p.save();
        const QRectF view(0, page * g.pageHeight, g.pageWidth, g.pageHeight);
        p.translate(0, -view.top());
        p.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
        p.setFont(QFont(numberFont, device));
        p.setPen(QColor(0x55606b));
        const qreal baseline = g.pageHeight - kPageNumberFromBottomMm * device->logicalDpiY() / 25.4;
        const QString number = QString::number(page + 1);
        p.drawText(QPointF(g.textRight() - QFontMetricsF(p.font(), device).horizontalAdvance(number),
                           baseline),
                   number);
    }
}

QList<PageFault> checkPages(const QTextDocument &doc)
{
    const Geometry g(doc);
    QList<PageFault> faults;
    const int pages = doc.pageCount();
    QList<qreal> filledTo(pages, -1);
    QList<QTextBlock> firstOnPage(pages);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        const QPointF at = origin(doc, b);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = at.y() + line.y(), bottom = top + line.height();
            const int page = std::clamp(g.page(top), 0, pages - 1);
            if (isContent(b)) {
                filledTo[page] = std::max(filledTo[page], bottom);
                if (!firstOnPage[page].isValid())
                    firstOnPage[page] = b;
            }
            const qreal right = at.x() + line.x() + line.naturalTextWidth();
            if (right > g.textRight() + 1)
                faults.append({page + 1, QString("a line reaches %1 mm past the text's edge: %2")
                                             .arg((right - g.textRight()) * 25.4 / (g.scale * kScreenPx), 0, 'f', 1)
                                             .arg(b.text().mid(line.textStart(), line.textLength()))});
        }
        if (isHeading(b) && !tableOf(b) && layout->lineCount()) {
            const QTextBlock next = nextContent(b);
            if (next.isValid() && next.layout()->lineCount()
                && g.page(blockTop(doc, next)) > g.page(lineTop(doc, b, 0)))
                faults.append({g.page(lineTop(doc, b, 0)) + 1,
                               QString("the heading \"%1\" ends the page; its text is on the next").arg(b.text())});
        }
    }
    for (int p = 0; p < pages; ++p) {
        const qreal fill = filledTo[p] < 0 ? 0 : (filledTo[p] - g.textTop(p)) / g.textHeight();
        const QTextBlock next = p + 1 < pages ? firstOnPage[p + 1] : QTextBlock();
        if (p + 1 == pages || (next.isValid() && next.blockFormat().headingLevel() == 1)) {
            // The end of a chapter: it may be short, but not a few lines carried over.
            const bool chapterStarts = firstOnPage[p].isValid()
                                       && firstOnPage[p].blockFormat().headingLevel() == 1;
            if (!chapterStarts && fill < kStrandedShare)
                faults.append({p + 1, QString("only a few lines (%1% of the page) end the chapter")
                                          .arg(int(fill * 100))});
        } else if (fill < 0.5) {
            faults.append({p + 1, QString("the page is only %1% full").arg(int(fill * 100))});
        }
    }
    return faults;
}

} // namespace manual
