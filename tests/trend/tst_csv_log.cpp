// The log of measured values (trend/csv_log.h) on its own: the lines it writes, whatever the
// locale and whatever text a device reports; appending to a log of the same values only; the
// files it refuses; and a write that fails, after which it takes no further row. Its reasons
// come in the language loaded.
#include "trend/csv_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

#include "tests/support/shipped_labels.h"
#include "tests/support/system.h"

namespace {

using trend::Column;
using trend::CsvLog;
using Values = QList<std::optional<double>>;

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QDateTime at(int second, int msec = 0, int offsetSeconds = 3600)
{
    return QDateTime(QDate(2026, 12, 18), QTime(14, 3, second, msec), Qt::OffsetFromUTC, offsetSeconds);
}

const QList<Column> kColumns = {{"V1", "V"}, {"I1", "A"}, {"PF", ""}};

const char kChildVariable[] = "TVK_CSV_LOG_CHILD_TARGET";

} // namespace

TEST(CsvLog, WritesTheCommentTheHeaderAndOneRowPerReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("log.csv");
    {
        CsvLog log;
        QString why;
        ASSERT_TRUE(log.open(file, "TVK-6 1.23; tcp 127.0.0.1:502; address 1", kColumns, &why)) << why.toStdString();
        EXPECT_TRUE(log.isOpen());
        EXPECT_EQ(log.path(), file);
        ASSERT_TRUE(log.append(at(7, 250), {230.1f, 5.25, -0.5}, &why)) << why.toStdString();
        // A value that was not read is an empty cell, never the value before.
        ASSERT_TRUE(log.append(at(8, 250), {std::nullopt, std::nullopt, std::nullopt}, &why));
        ASSERT_TRUE(log.append(at(9, 5, -(5 * 3600 + 30 * 60)), {std::numeric_limits<double>::quiet_NaN(),
                                                                 std::numeric_limits<double>::infinity(), 0.0},
                               &why));
        ASSERT_TRUE(log.append(QDateTime(QDate(2026, 12, 18), QTime(13, 3, 10), Qt::UTC),
                               {1e20f, 1234567.0, 1e-7}, &why));
        // Read back while still open: every row is with the system already.
        EXPECT_TRUE(contents(file).endsWith("2026-12-18T13:03:10.000+00:00,1e+20,1234567,1e-07\n"));
    }
    EXPECT_EQ(contents(file), "# TVK-6 1.23; tcp 127.0.0.1:502; address 1\n"
                              "time,V1 [V],I1 [A],PF\n"
                              "2026-12-18T14:03:07.250+01:00,230.1,5.25,-0.5\n"
                              "2026-12-18T14:03:08.250+01:00,,,\n"
                              "2026-12-18T14:03:09.005-05:30,nan,inf,0\n"
                              "2026-12-18T13:03:10.000+00:00,1e+20,1234567,1e-07\n");
}

TEST(CsvLog, ValuesHaveAPointAndTheirShortestExactFormInEveryLocale)
{
    // The user's locale writes "1.234,5" in German: the log never does.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const bool cGerman = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const struct {
        double value;
        const char *cell;
    } rows[] = {
        {double(230.1f), "230.1"},       // a single-precision value: its own shortest form
        {0.1, "0.1"},                    // a double that no float holds: the double's
        {1234.5, "1234.5"},              // no thousands separator
        {-1234567.25, "-1234567.25"},    // a float holds it, and its double form is short
        {1e6, "1000000"},                // plain digits, no exponent
        {4294967295.0, "4294967295"},
        {double(3.4028235e38f), "3.4028235e+38"},
        {1e-7, "1e-07"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-0.0, "-0"},
    };
    for (const auto &r : rows) {
        const QString cell = CsvLog::valueCell(r.value);
        EXPECT_EQ(cell, QLatin1String(r.cell)) << r.cell;
        // Read back exactly: as the single-precision number where it is one, else as written.
        if (double(float(r.value)) == r.value)
            EXPECT_EQ(float(cell.toDouble()), float(r.value)) << r.cell;
        else
            EXPECT_EQ(cell.toDouble(), r.value) << r.cell;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("de.csv");
    {
        CsvLog log;
        QString why;
        ASSERT_TRUE(log.open(file, "Gerät", kColumns, &why)) << why.toStdString();
        ASSERT_TRUE(log.append(at(0), {1234.5, 0.25, 1e6}, &why));
    }
    EXPECT_TRUE(contents(file).endsWith("+01:00,1234.5,0.25,1000000\n")) << contents(file).toStdString();
    QLocale::setDefault(before);
    if (cGerman)
        std::setlocale(LC_ALL, "C");
}

TEST(CsvLog, TextFromTheDeviceCannotBreakARowNorBecomeAFormula)
{
    const struct {
        const char *text, *cell;
    } rows[] = {
        {"Voltage", "Voltage"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines\r", "two lines "},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"tab\there", "tab here"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(CsvLog::textCell(QString::fromUtf8(r.text)), QString::fromUtf8(r.cell)) << r.text;

    // A model text with a line end, commas and quotes: still one comment line, one header.
    QTemporaryDir dir;
    const QString file = dir.filePath("hostile.csv");
    {
        CsvLog log;
        QString why;
        ASSERT_TRUE(log.open(file, "TV\"K\n=cmd,6", {{"=V,1", "V\n"}, {"I", ""}}, &why)) << why.toStdString();
        ASSERT_TRUE(log.append(at(1), {1, 2}, &why));
    }
    const QList<QByteArray> lines = contents(file).split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and the empty piece after the last line end
    EXPECT_EQ(lines[0], "\"# TV\"\"K =cmd,6\"");
    EXPECT_EQ(lines[1], "time,\"'=V,1 [V ]\",I");
    EXPECT_EQ(lines[2], "2026-12-18T14:03:01.000+01:00,1,2");
}

TEST(CsvLog, AppendsOnlyToALogOfTheSameValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("log.csv");
    QString why;
    {
        CsvLog log;
        ASSERT_TRUE(log.open(file, "first session", kColumns, &why));
        ASSERT_TRUE(log.append(at(1), {1, 2, 3}, &why));
    }
    {
        // Another session of the same columns (another comment) goes on below.
        CsvLog log;
        ASSERT_TRUE(log.open(file, "second session", kColumns, &why)) << why.toStdString();
        ASSERT_TRUE(log.append(at(2), {4, 5, 6}, &why));
    }
    EXPECT_EQ(contents(file), "# first session\ntime,V1 [V],I1 [A],PF\n"
                              "2026-12-18T14:03:01.000+01:00,1,2,3\n2026-12-18T14:03:02.000+01:00,4,5,6\n");

    // A row cut short (the program was ended while writing it) stays alone on its line.
    ASSERT_TRUE(put(file, "# cut\ntime,V1 [V],I1 [A],PF\n2026-12-18T14:03:01.000+01:00,1,"));
    {
        CsvLog log;
        ASSERT_TRUE(log.open(file, "again", kColumns, &why)) << why.toStdString();
        ASSERT_TRUE(log.append(at(3), {7, 8, 9}, &why));
    }
    EXPECT_TRUE(contents(file).endsWith("01.000+01:00,1,\n2026-12-18T14:03:03.000+01:00,7,8,9\n"));

    // Other columns, other units, another kind of file: refused, and the file stays as it was.
    const struct {
        const char *name;
        QByteArray text;
        QList<Column> columns;
        const char *reason;
    } refused[] = {
        {"other-columns", "# x\ntime,V1 [V],I1 [A],PF\n", {{"V1", "V"}, {"I1", "A"}}, "header is not"},
        {"other-units", "# x\ntime,V1 [V],I1 [A],PF\n", {{"V1", "kV"}, {"I1", "A"}, {"PF", ""}}, "header is not"},
        {"longer-header", "# x\ntime,V1 [V],I1 [A],PF,more\n", kColumns, "header is not"},
        {"no-comment", "time,V1 [V],I1 [A],PF\n", kColumns, "not a log of measured values"},
        {"configuration", QByteArray("1 2 3 4 ").repeated(60), kColumns, "not a log of measured values"},
        {"endless-line", "# " + QByteArray(100000, 'x'), kColumns, "not a log of measured values"},
    };
    for (const auto &r : refused) {
        const QString path = dir.filePath(r.name);
        ASSERT_TRUE(put(path, r.text));
        CsvLog log;
        EXPECT_FALSE(log.open(path, "c", r.columns, &why)) << r.name;
        EXPECT_TRUE(why.contains(r.reason)) << r.name << ": " << why.toStdString();
        EXPECT_FALSE(log.isOpen());
        EXPECT_FALSE(log.append(at(1), {1, 2, 3}, &why)) << r.name;
        EXPECT_EQ(contents(path), r.text) << r.name;
    }
}

TEST(CsvLog, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    QStringList paths{dir.filePath("folder")};
    if (testsupport::makeFifo(dir.filePath("fifo")))
        paths << dir.filePath("fifo"); // opening it for writing would wait for a reader
    if (!testsupport::endlessDevice().isEmpty())
        paths << testsupport::endlessDevice(); // a device swallows every row
    for (const QString &path : paths) {
        CsvLog log;
        QString why;
        EXPECT_FALSE(log.open(path, "c", kColumns, &why)) << path.toStdString();
        EXPECT_TRUE(why.contains("not a regular file")) << why.toStdString();
        EXPECT_FALSE(log.isOpen());
    }
    CsvLog log;
    QString why;
    EXPECT_FALSE(log.open(dir.filePath("no-such-folder/log.csv"), "c", kColumns, &why));
    EXPECT_TRUE(why.contains("cannot be opened for writing")) << why.toStdString();
    EXPECT_FALSE(log.open("", "c", kColumns, &why));
    EXPECT_FALSE(log.open(dir.filePath("none.csv"), "c", {}, &why));
    EXPECT_FALSE(QFile::exists(dir.filePath("none.csv")));
}

TEST(CsvLog, AFileRemovedOrReplacedStopsTheLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool replace : {false, true}) {
        const QString file = dir.filePath(replace ? "replaced.csv" : "removed.csv");
        CsvLog log;
        QString why;
        ASSERT_TRUE(log.open(file, "c", kColumns, &why));
        ASSERT_TRUE(log.append(at(1), {1, 2, 3}, &why));
        const bool gone = replace ? put(file + ".new", "other") && QFile::remove(file)
                                        && QFile::rename(file + ".new", file)
                                  : QFile::remove(file);
        if (!gone)
            GTEST_SKIP() << "the system keeps a file that is open from being removed";
        EXPECT_FALSE(log.append(at(2), {4, 5, 6}, &why));
        EXPECT_TRUE(why.contains("removed or replaced")) << why.toStdString();
        EXPECT_FALSE(log.isOpen());
        // No further row is taken until the log is opened again.
        EXPECT_FALSE(log.append(at(3), {4, 5, 6}, &why));
        EXPECT_TRUE(why.contains("closed")) << why.toStdString();
        EXPECT_EQ(contents(file), replace ? QByteArray("other") : QByteArray("<missing>"));
    }
}

TEST(CsvLog, ARowOfTheWrongSizeIsRefusedAndStopsTheLog)
{
    QTemporaryDir dir;
    CsvLog log;
    QString why;
    ASSERT_TRUE(log.open(dir.filePath("log.csv"), "c", kColumns, &why));
    EXPECT_FALSE(log.append(at(1), {1, 2}, &why));
    EXPECT_TRUE(why.contains("a row of 2 values for a log of 3 columns")) << why.toStdString();
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(contents(dir.filePath("log.csv")).contains("14:03:01"));
}

TEST(CsvLog, ItsReasonsComeInTheLanguageLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath("other.csv");
    ASSERT_TRUE(put(other, "1 2 3 4\n"));
    const struct {
        const char *section; // null: no language loaded, the English texts the log carries
        QString notALog;     // opening a file that is no such log
        QString closed;      // a row of the wrong size
    } languages[] = {
        {nullptr, " is not a log of measured values: it is not appended to",
         "a row of 2 values for a log of 3 columns (a row has a valid time and one value per "
         "column): the log is closed"},
        {"Deutsch", " ist kein Protokoll von Messwerten: es wird nichts angehängt",
         "eine Zeile mit 2 Werten für ein Protokoll mit 3 Spalten (eine Zeile hat eine gültige "
         "Zeit und einen Wert je Spalte): das Protokoll ist geschlossen"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.section ? l.section : "none");
        if (l.section)
            testsupport::useShippedLanguage(QString::fromUtf8(l.section));
        CsvLog log;
        QString why;
        EXPECT_FALSE(log.open(other, "c", kColumns, &why));
        EXPECT_EQ(why, other + l.notALog);
        ASSERT_TRUE(log.open(dir.filePath("log.csv"), "c", kColumns, &why)) << why.toStdString();
        EXPECT_FALSE(log.append(at(1), {1, 2}, &why));
        EXPECT_EQ(why, l.closed);
    }
    etiqueta = nullptr; // the next test's log speaks English again (the table is left to the end)
    etiqueta_slots = 0;
}

// Run in a child process of the next test only (it sets a file-size limit first).
TEST(CsvLogChild, RowsUnderAFileSizeLimit)
{
    const QString target = qEnvironmentVariable(kChildVariable);
    if (target.isEmpty())
        GTEST_SKIP() << "runs as the child process of CsvLog.AFullDiskStopsTheLogWithItsReason";
    CsvLog log;
    QString why;
    if (!log.open(target, "c", kColumns, &why)) {
        std::printf("open failed: %s\n", why.toLocal8Bit().constData());
        return;
    }
    int rows = 0;
    while (rows < 1000 && log.append(at(rows % 60), {1.5, 2.5, 3.5}, &why))
        ++rows;
    const bool later = log.append(at(0), {1, 2, 3}, nullptr);
    std::printf("rows=%d open=%d later=%d why=%s\n", rows, int(log.isOpen()), int(later),
                why.toLocal8Bit().constData());
    std::fflush(stdout);
}

TEST(CsvLog, AFullDiskStopsTheLogWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("log.csv");
    // The child writes under a limit of 500 bytes per file, as on a disk that fills up: the
    // write fails (EFBIG) where a full disk fails it (ENOSPC).
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, file);
    child.setProcessEnvironment(env);
    if (!testsupport::limitFileSize(child, 500))
        GTEST_SKIP() << "no file-size limit for a program on this system";
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CsvLogChild.RowsUnderAFileSizeLimit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    // The first two lines are 26 bytes, a row 42: eleven rows fit in 500 bytes; of the twelfth
    // nothing stays (the part the system took is cut off again).
    EXPECT_TRUE(out.contains("rows=11 open=0 later=0 why=")) << out.toStdString();
    EXPECT_TRUE(out.contains("could not be written (File too large): the log is closed")) << out.toStdString();
    const QByteArray text = contents(file);
    EXPECT_EQ(text.count('\n'), 2 + 11);
    EXPECT_TRUE(text.endsWith(",1.5,2.5,3.5\n")) << text.toStdString();
}
