// The pages of the user manuals as a reader sees them: the shipped manuals have no heading
// left at the foot of a page, no line past the page's edge and no half-empty page that does
// not end a chapter; and the page check finds those faults where the pages are not fitted.
#include "manual_layout.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

struct Composed {
    QBuffer out;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QTextDocument> doc;
    QStringList missing;
    QList<manual::PageFault> faults;
};

std::unique_ptr<Composed> compose(const QString &markdown, const QString &baseDir, bool fit)
{
    auto c = std::make_unique<Composed>();
    c->out.open(QIODevice::WriteOnly);
    c->pdf = std::make_unique<QPdfWriter>(&c->out);
    c->pdf->setResolution(300);
    manual::Options o;
    o.fitPages = fit;
    c->doc = manual::compose(markdown, baseDir, c->pdf.get(), o, &c->missing);
    c->faults = manual::checkPages(*c->doc);
    return c;
}

QString describe(const QList<manual::PageFault> &faults)
{
    QString s;
    for (const manual::PageFault &f : faults)
        s += QString("page %1: %2\n").arg(f.page).arg(f.what);
    return s;
}

bool has(const QList<manual::PageFault> &faults, const QString &part)
{
    return std::any_of(faults.begin(), faults.end(),
                       [&](const manual::PageFault &f) { return f.what.contains(part); });
}

QString paragraphs(int n)
{
    QString s = "# Title\n\n";
    for (int i = 0; i < n; ++i)
        s += QString("Paragraph %1 of the filler text, long enough to be a line.\n\n").arg(i);
    return s;
}

TEST(ManualPages, ShippedManualsReadWell)
{
    for (const char *name : {"en.md", "es.md"}) {
        SCOPED_TRACE(name);
        QFile f(QString(TVK_MANUAL_SOURCE_DIR) + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto c = compose(QString::fromUtf8(f.readAll()), TVK_MANUAL_SOURCE_DIR, true);
        EXPECT_TRUE(c->missing.isEmpty()) << c->missing.join(", ").toStdString();
        EXPECT_TRUE(c->faults.isEmpty()) << describe(c->faults).toStdString();
        EXPECT_GT(c->doc->pageCount(), 10);
    }
}

// A heading walks down the page as filler grows: somewhere it is the page's last line.
TEST(ManualPages, HeadingStaysWithItsText)
{
    bool plainFault = false;
    for (int n = 40; n <= 70; ++n) {
        SCOPED_TRACE(n);
        const QString md = paragraphs(n) + "## A heading\n\nIts first paragraph.\n\nMore.\n";
        plainFault |= has(compose(md, {}, false)->faults, "ends the page");
        const auto fitted = compose(md, {}, true);
        EXPECT_FALSE(has(fitted->faults, "ends the page")) << describe(fitted->faults).toStdString();
    }
    EXPECT_TRUE(plainFault) << "the check never saw the heading alone at a page's foot";
}

TEST(ManualPages, CodeLinesFitTheWidth)
{
    struct Case {
        int length;
        const char *what;
    } cases[] = {{110, "set smaller"}, {260, "wrapped"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QString line;
        while (line.size() < k.length)
            line += "tvk-cli --option value ";
        const QString md = "# Title\n\n```\n" + line + "\nshort\n```\n\nAfter.\n";
        EXPECT_TRUE(has(compose(md, {}, false)->faults, "past the text's edge"));
        const auto fitted = compose(md, {}, true);
        EXPECT_TRUE(fitted->faults.isEmpty()) << describe(fitted->faults).toStdString();
    }
}

// A tall picture after filler of every length: it is made smaller to stay on the page or,
// when that would make it too small, it starts the next page after a page at least half full.
TEST(ManualPages, PicturesLeaveNoHalfEmptyPage)
{
    QTemporaryDir dir;
    QImage shot(800, 760, QImage::Format_RGB32);
    shot.fill(Qt::gray);
    ASSERT_TRUE(shot.save(dir.filePath("shot.png")));
    bool plainFault = false;
    for (int n = 5; n <= 45; n += 2) {
        SCOPED_TRACE(n);
        const QString md = paragraphs(n) + "![A screen](shot.png)\n\nAfter the picture.\n\n"
                           + paragraphs(30).mid(9);
        plainFault |= has(compose(md, dir.path(), false)->faults, "full");
        const auto fitted = compose(md, dir.path(), true);
        EXPECT_TRUE(fitted->faults.isEmpty()) << describe(fitted->faults).toStdString();
        EXPECT_TRUE(fitted->missing.isEmpty());
    }
    EXPECT_TRUE(plainFault) << "the check never saw a half-empty page";
}

} // namespace
