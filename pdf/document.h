#pragma once
// Rich-text documents as A4 PDF pages, shared by the user manuals (resources/manual) and the
// device report (device/report.h): one body font, the look of headings and tables, and the
// page set-up of Qt's PDF writer. No widgets.
//
// A PDF is rendered into memory first and then saved through the checked save of
// platform/file_io.h, so a write that fails (a folder that cannot be written to, a full disk)
// says so and never leaves a half-written file under the chosen name.
#include <QByteArray>
#include <QFont>
#include <QString>
#include <QTextTableFormat>

class QTextDocument;
class QTextFrame;
class QTextTable;

namespace pdfdoc {

// The body font of every document: DejaVu Sans, 9.5 points, without ligatures (a word
// found in or copied from the PDF reads as it was written).
QFont bodyFont();

// Headings in the documents' colours and spacing. With pageBreaks, each top-level heading
// after the first starts a new page.
void styleHeadings(QTextDocument &doc, bool pageBreaks);

// The tables' look: thin grey rules, padded cells, the full text width, a gap below, and
// the given number of header rows, repeated at the top of every page a table runs onto.
QTextTableFormat tableFormat(int headerRows);
// Shades a row of a table as a header (column -1), or one cell of it.
void shadeRow(QTextTable *table, int row, int column = -1);

// Every table in frame and below it in that look, its first row shaded as a header.
void styleTables(QTextFrame *frame);

// The document as A4 pages with two-centimetre margins and page numbers: the bytes of a PDF
// file, empty when nothing could be rendered.
QByteArray render(QTextDocument &doc, const QString &title);

// render(), then the checked save of the bytes to path. False, with the reason in English in
// *why, when nothing was rendered or the file could not be written; an existing file at
// path is then left exactly as it was.
bool write(QTextDocument &doc, const QString &title, const QString &path, QString *why = nullptr);

} // namespace pdfdoc
