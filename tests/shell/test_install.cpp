// The installed tree: `cmake --install` of this build into a temporary prefix holds the
// programs, the files they read, the manuals and the desktop entry, and the installed
// program finds its files in the data folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

bool isPdf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 20000;
}

} // namespace

TEST(Install, TreeHoldsTheProgramsTheirFilesAndTheManuals)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    int code = 0;
    const QString log = run(TVK_CMAKE_COMMAND,
                            {"--install", TVK_BUILD_DIR, "--prefix", prefix.path()}, &code);
    ASSERT_EQ(code, 0) << log.toStdString();
    const QDir root(prefix.path());

    for (const char *program : {"bin/tvk", "bin/tvk-cli", "bin/tvk-sim"}) {
        const QFileInfo fi(root.filePath(program));
        EXPECT_TRUE(fi.isFile() && fi.isExecutable()) << program;
    }
    const QDir data(root.filePath("share/tvk"));
    for (const char *file : {"language.ini", "trffc_a.ico", "trffc_b.ico", "trffc_c.ico",
                             "trffc_d.ico", "NC.ico", "NO.ico"})
        EXPECT_TRUE(QFileInfo(data.filePath(file)).isFile()) << file;
    EXPECT_TRUE(isPdf(data.filePath("TVK User Manual V2 - TVK (General).pdf")));
    EXPECT_TRUE(isPdf(data.filePath("TVK Manual de Usuario V2 - TVK (Manual general).pdf")));
    EXPECT_TRUE(QFileInfo(root.filePath("share/applications/tvk.desktop")).isFile());
    EXPECT_TRUE(QFileInfo(root.filePath("share/icons/hicolor/scalable/apps/tvk.svg")).isFile());
    // Nothing of the build or the tests comes along.
    EXPECT_FALSE(QFileInfo(root.filePath("bin/tvk_tests_shell")).exists());
    EXPECT_FALSE(QFileInfo(root.filePath("bin/language.ini")).exists());

    // The installed program reads its files from the data folder...
    const QString tvk = root.filePath("bin/tvk");
    const QString where = run(tvk, {"--data-dir"}, &code);
    EXPECT_EQ(code, 0) << where.toStdString();
    EXPECT_EQ(QDir(where).canonicalPath(), data.canonicalPath());
    // Each program says its version and how to use it, and exits (tvk opens no window).
    for (const char *program : {"tvk", "tvk-cli", "tvk-sim"}) {
        const QString path = root.filePath(QStringLiteral("bin/") + program);
        EXPECT_EQ(run(path, {"--version"}, &code), QString(program) + " " + TVK_TEST_PROJECT_VERSION);
        EXPECT_EQ(code, 0) << program;
        EXPECT_TRUE(run(path, {"--help"}, &code).startsWith("usage: " + QString(program) + " ")) << program;
        EXPECT_EQ(code, 0) << program;
    }

    // ...and says so when the language file is gone from it.
    ASSERT_TRUE(QFile::remove(data.filePath("language.ini")));
    run(tvk, {"--data-dir"}, &code);
    EXPECT_EQ(code, 1);
}
