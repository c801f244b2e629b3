// Test main: a real QApplication on the offscreen platform and a temporary settings store,
// so no test touches the user's settings or needs a display.
//
// An area's tests share one program; `--source=a.cpp,b.cpp` runs only the tests written in
// those files (each ctest names its files), on top of any --gtest_filter given.
#include "tests/support/fixtures.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::string baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Removes --source=... from the arguments and returns the file names it lists.
std::set<std::string> takeSources(int &argc, char **argv)
{
    static const char prefix[] = "--source=";
    std::set<std::string> files;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], prefix, sizeof prefix - 1) == 0) {
            std::string list = argv[i] + sizeof prefix - 1;
            size_t start = 0;
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos)
                    comma = list.size();
                if (comma > start)
                    files.insert(list.substr(start, comma - start));
                start = comma + 1;
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return files;
}

// Leaves out every test not written in one of the files. False when a file holds no test,
// so a renamed or misspelt file fails instead of passing with nothing run.
bool keepOnly(const std::set<std::string> &files)
{
    auto *unit = ::testing::UnitTest::GetInstance();
    std::set<std::string> found;
    std::vector<std::string> others;
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto *suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto *test = suite->GetTestInfo(j);
            const std::string file = baseName(test->file());
            if (files.count(file))
                found.insert(file);
            else
                others.push_back(std::string(suite->name()) + "." + test->name());
        }
    }
    for (const auto &f : files) {
        if (!found.count(f)) {
            std::fprintf(stderr, "no test is written in %s\n", f.c_str());
            return false;
        }
    }
    std::string filter = GTEST_FLAG_GET(filter);
    if (!others.empty()) {
        filter += filter.find('-') == std::string::npos ? "-" : ":";
        for (size_t i = 0; i < others.size(); ++i)
            filter += (i ? ":" : "") + others[i];
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::set<std::string> sources = takeSources(argc, argv);
    QApplication app(argc, argv);
    ui::applyProgramLook(); // the program's own style and font, on every system
    testsupport::freshStore();
    ::testing::InitGoogleTest(&argc, argv);
    if (!sources.empty() && !keepOnly(sources))
        return 1;
    return RUN_ALL_TESTS();
}
