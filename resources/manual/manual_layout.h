#pragma once
// A user manual written in Markdown (GitHub dialect: headings, tables, lists, code and
// images) laid out in A4 pages with Qt's own text layout, and printed with page numbers.
//
// The pages are set the way a printed manual is read: each chapter (top-level heading after
// the first) starts a page; a heading stays on the page of what follows it (its first
// paragraph, the start of its table or its picture); a picture that would leave much of a
// page empty is made smaller to fit, within limits that keep it readable; code lines are set
// smaller until they fit the page's width; table headers repeat on every page of a table.
#include <QList>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace manual {

struct Options {
    // Off: the document as Qt's Markdown reader gives it, styled but with no page fitting
    // (the pages a plain print would give), so that checkPages can be seen to find faults.
    bool fitPages = true;
};

// The laid-out manual. `device` is the PDF writer the pages are printed to: the layout
// uses its resolution and page size. Images are looked up relative to baseDir; a missing
// one leaves a note in its place and its name in `missing`.
std::unique_ptr<QTextDocument> compose(const QString &markdown, const QString &baseDir,
                                       QPagedPaintDevice *device, const Options &options = {},
                                       QStringList *missing = nullptr);

// Prints every page of a document from compose() to the device, with page numbers.
void print(QTextDocument &doc, QPagedPaintDevice *device);

// What a reader would call a fault of the pages: a heading that is the last thing on its
// page (its text on the next), a line reaching past the text area's right edge, a page
// less than half full that is not the end of a chapter.
struct PageFault {
    int page; // 1-based
    QString what;
};
QList<PageFault> checkPages(const QTextDocument &doc);

} // namespace manual
