#pragma once
// Fixture of the password and configuration-file tests: the device fixture (a frozen
// simulated device on loopback Modbus TCP, the link open, popups recorded) with the shipped
// language file, the main window's layout with its menus wired to the password and file
// commands, the program's relabelling of the protection item, and popups answered from a
// script.
#include "tests/support/device_fixture.h"

#include <QList>
#include <QString>
#include <deque>
#include <ostream>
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

class PwFixture : public testsupport::DeviceFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    void registerArea() override;
    void resetArea() override;
    testsupport::DeviceSetup setup() const override;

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
    void menu(const char *item);             // triggers a main-window menu item
    QString menuText(const char *item) const;

    // The label text as the program shows it.
    static QString label(int n);

    int principal = 0; // the main window

private:
    std::deque<QString> m_script;
};

} // namespace pwtest
