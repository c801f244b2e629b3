// The fuzz targets' seed corpus, replayed with the ordinary compiler: every file of
// fuzz/corpus/<target>/ goes through the same target function the fuzzer runs, and each
// must hold what the target checks (and not crash).
#include "fuzz/targets.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>

namespace {

void replay(const char *name)
{
    const fuzz::Target *target = nullptr;
    for (const fuzz::Target &t : fuzz::kTargets)
        if (std::strcmp(t.name, name) == 0)
            target = &t;
    ASSERT_NE(target, nullptr) << name;
    const QDir dir(QStringLiteral(TVK_FUZZ_CORPUS "/%1").arg(QString::fromLatin1(name)));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no seeds in " << dir.path().toStdString();
    for (const QString &file : files) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = f.readAll();
        const char *failed = target->run(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                         std::size_t(bytes.size()));
        EXPECT_EQ(failed, nullptr) << name << "/" << file.toStdString() << ": " << failed;
    }
}

} // namespace

TEST(FuzzSeeds, ConfigFile) { replay("config_file"); }
TEST(FuzzSeeds, LanguageFile) { replay("language_file"); }
TEST(FuzzSeeds, ReplyChecks) { replay("reply_checks"); }
TEST(FuzzSeeds, SimRequests) { replay("sim_requests"); }
TEST(FuzzSeeds, JournalLine) { replay("journal_line"); }
TEST(FuzzSeeds, UndoCheck) { replay("undo_check"); }
