// Reading and saving the files the programs are handed (platform/file_io.h): regular files only,
// never more read than the limit, and saves that leave the old file whole when the new one
// cannot be written. The same functions save configuration files (File menu, tvk-cli),
// register images (tvk-sim) and traffic files.
#include "platform/file_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/system.h"

#include <cstdio>

namespace {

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

using testsupport::isFifo;
using testsupport::makeFifo;

// The names in a folder, sorted, one string (readable in a failure).
std::string entries(const QString &dir)
{
    return QDir(dir)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(' ')
        .toStdString();
}

const char kChildVariable[] = "TVK_FILE_IO_CHILD_TARGET";

} // namespace

TEST(FileIo, SavesReplaceRegularFilesAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char *name) { return dir.filePath(name); };
    ASSERT_TRUE(put(at("regular"), "old"));
    ASSERT_TRUE(put(at("target"), "old target"));
    if (!makeFifo(at("fifo")))
        GTEST_SKIP() << "no FIFO on this system";
    ASSERT_TRUE(QFile::link(at("target"), at("link")));
    ASSERT_TRUE(QFile::link(at("fifo"), at("link-to-fifo")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    QString why;
    for (const char *name : {"regular", "new", "link"}) {
        SCOPED_TRACE(name);
        why.clear();
        EXPECT_TRUE(fileio::saveFile(at(name), QByteArray("saved as ") + name, &why))
            << why.toStdString();
        EXPECT_EQ(contents(at(name)), QByteArray("saved as ") + name);
    }
    EXPECT_TRUE(QFileInfo(at("link")).isSymLink()); // its target was replaced
    EXPECT_EQ(contents(at("target")), "saved as link");
    // Nothing else was made or left behind (no temporary file), now or below.
    const std::string before = "fifo folder link link-to-fifo new regular target";
    EXPECT_EQ(entries(dir.path()), before);

    for (const char *name : {"fifo", "link-to-fifo", "folder"}) {
        SCOPED_TRACE(name);
        why.clear();
        EXPECT_FALSE(fileio::saveFile(at(name), "no", &why));
        EXPECT_TRUE(why.contains("not a regular file")) << why.toStdString();
    }
    EXPECT_TRUE(isFifo(at("fifo")));
    EXPECT_TRUE(QFileInfo(at("link-to-fifo")).isSymLink());
    EXPECT_TRUE(QFileInfo(at("folder")).isDir());

    // A folder that does not exist: refused with the system's reason.
    why.clear();
    EXPECT_FALSE(fileio::saveFile(at("no/such/file"), "no", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(entries(dir.path()), before);

    // The steps one by one: a cancelled save leaves the old file.
    fileio::CheckedSave save(at("regular"));
    ASSERT_TRUE(save.open());
    EXPECT_TRUE(save.write("half of it"));
    save.cancel();
    EXPECT_EQ(contents(at("regular")), "saved as regular");
    EXPECT_FALSE(save.commit(&why));
    EXPECT_EQ(entries(dir.path()), before);
}

TEST(FileIo, ReadsTakeRegularFilesUpToTheLimitAndNeverWait)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char *name) { return dir.filePath(name); };
    ASSERT_TRUE(put(at("small"), "0123456789"));
    ASSERT_TRUE(put(at("large"), QByteArray(100000, 'x')));
    ASSERT_TRUE(put(at("empty"), ""));
    // FIFOs, symbolic links and an endless device where the system has them.
    const bool special = makeFifo(at("fifo")) && !testsupport::endlessDevice().isEmpty();
    if (special) {
        ASSERT_TRUE(QFile::link(at("small"), at("link")));
        ASSERT_TRUE(QFile::link(testsupport::endlessDevice(), at("zero")));
    }

    const struct Case {
        QString path;
        bool ok;
        qsizetype size; // bytes read when ok
        const char *why;
    } cases[] = {
        {at("small"), true, 10, ""},
        {at("large"), true, 101, ""}, // the limit and one byte: "too large" for the caller
        {at("empty"), true, 0, ""},
        {at("missing"), false, 0, "No such file"},
        {dir.path(), false, 0, "not a regular file"},
        {at("link"), true, 10, ""},
        {at("fifo"), false, 0, "not a regular file"},
        {testsupport::endlessDevice(), false, 0, "not a regular file"},
        {at("zero"), false, 0, "not a regular file"},
    };
    for (const Case &c : cases) {
        if (!special && &c - cases >= 5)
            break;
        SCOPED_TRACE(c.path.toStdString());
        QByteArray out = "stale";
        QString why;
        EXPECT_EQ(fileio::readRegularFile(c.path, 100, &out, &why), c.ok);
        if (c.ok)
            EXPECT_EQ(out.size(), c.size);
        else
            EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
    }
    EXPECT_EQ(contents(at("small")), "0123456789");
}

// Run in a child process of the next test only (it sets a file-size limit first).
TEST(FileIoChild, SaveUnderAFileSizeLimit)
{
    const QString target = qEnvironmentVariable(kChildVariable);
    if (target.isEmpty())
        GTEST_SKIP() << "runs as the child process of FileIo.ASaveThatCannotBeWrittenWhole...";
    QString why;
    const bool saved = fileio::saveFile(target, QByteArray(4000, 'n'), &why);
    std::printf("saved=%d why=%s\n", int(saved), why.toLocal8Bit().constData());
    std::fflush(stdout);
}

TEST(FileIo, ASaveThatCannotBeWrittenWholeFailsWithItsReasonAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("backup.bin");
    QByteArray old;
    for (int i = 0; i < 20; ++i)
        old += "the old file, line " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(put(file, old));

    // The child writes under a limit of 100 bytes per file, as on a disk that fills up: the
    // write fails (EFBIG) where a full disk fails it (ENOSPC).
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, file);
    child.setProcessEnvironment(env);
    if (!testsupport::limitFileSize(child, 100))
        GTEST_SKIP() << "no file-size limit for a program on this system";
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FileIoChild.SaveUnderAFileSizeLimit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_TRUE(out.contains("saved=0 why=File too large")) << out.toStdString();
    EXPECT_EQ(contents(file), old);
    EXPECT_EQ(entries(dir.path()), "backup.bin");
}
