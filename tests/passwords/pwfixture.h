#pragma once
// Fixture of the password and configuration-file tests: the real main window (its menus
// trigger the commands), a frozen simulated device on loopback Modbus TCP with the link
// opened to it, the English label table, and popups answered from a script.
#include "sim/sim.h"
#include "tests/support/fixtures.h"

#include <QList>
#include <QString>
#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pwtest {

// A function-16 request as the device saw it: start register and register values.
struct Write {
    int start = 0;
    std::vector<int> values;
    bool operator==(const Write &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Write &w);

inline constexpr const char *kCancel = "<cancel>";

// The shipped language file with every gap between its items filled by an empty item, so
// that the label table reaches the highest label (the loader stops at the first missing
// item).
QString contiguousLanguageFile(const QString &text);

class PwFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Prompts and file choosers take their answers from this script, in order (kCancel
    // cancels; an empty text for a file chooser chooses nothing). A prompt or chooser with
    // no answer left is cancelled and counts as unexpected.
    void script(const QStringList &answers);
    int unexpected = 0;

    // Messages shown (title, text), prompts asked (title, text), in order.
    QStringList messages() const;
    QStringList prompts() const;
    QList<ui::PopupRequest> promptRequests() const;

    std::vector<Write> writes() const;       // every function-16 request, in order
    std::vector<int> readStarts() const;     // start registers of the function-3 requests
    void menu(const char *item);             // triggers a main-window menu item
    QString menuText(const char *item) const;

    // Arms fault f once the device has seen n more requests; the link pauses after every
    // exchange meanwhile, so the fault is in place before request n + 1.
    void faultAfter(int n, sim::Fault f, int param = 0);

    // The label text as the program shows it.
    static QString label(int n);

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<testsupport::ProgramDir> programDir;
    std::unique_ptr<testsupport::PopupRecorder> popups;
    int principal = 0;

private:
    std::deque<QString> m_script;
    struct Watcher {
        std::atomic<bool> stop{false};
        std::thread thread;
        ~Watcher()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }
    };
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace pwtest
