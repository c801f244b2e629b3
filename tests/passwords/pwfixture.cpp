/*
 * Builds the password tests' setting on top of the device fixture. It registers the main window,
 * made from its form, and the password screens. It gives the device a language file whose gaps are
 * filled, and installs a navigation hook that renames the protection menu item. SetUp answers
 * prompts and file choosers from a queue that script fills, and counts any popup that finds the
 * queue empty; TearDown checks that no answers were left over and nothing unexpected was asked.
 * The other helpers read back recorded popups and device writes, and trigger or read main-window
 * menu items.
 */
#include "tests/passwords/pwfixture.h"

#include "i18n/labels.h"
#include "screens/kit/navigation.h"
#include "screens/monitoring/monitoring.h"
#include "screens/passwords/passwords.h"
#include "ui/runtime.h"

#include "ui_principal.h"

#include <QAction>
#include <QMainWindow>
#include <QSet>

namespace pwtest {

namespace {

constexpr int kMainWindow = 19; // the main window's resource number

QWidget *makeMainWindow()
{
    auto *w = new QMainWindow;
    Ui::PanelPrincipal form;
    form.setupUi(w);
    return w;
}

// What the program does when the protection state changes: the main window's protection
// item names the command that would switch it the other way.
class ProgramNavigation : public kit::Navigation {
public:
    void protectionChanged(int panelOrMenuBar) override
    {
        // Picks label 468 while Sin_Contrasena is set and 467 otherwise, so the item always names
        // the opposite switch.
        SetMenuBarAttribute(GetPanelMenuBar(panelOrMenuBar), "MENU_QUITAR_CONTRASENA",
                            ATTR_ITEM_NAME, Label(Sin_Contrasena ? 468 : 467));
    }
};
ProgramNavigation g_navigation;

} // namespace

std::ostream &operator<<(std::ostream &os, const Write &w)
{
    os << "write " << w.start << ":";
    for (int v : w.values)
        os << ' ' << v;
    return os;
}

// fill runs before each section header is copied and once at the end, so the empty items go after
// the previous section's lines. It adds one zero-padded "NNNN=" line for each missing key below
// that section's highest key. Example: a section with keys 0 and 3 gets "0001=" and "0002="
// appended.
QString contiguousLanguageFile(const QString &text)
{
    const QStringList lines = text.split('\n');
    QStringList out;
    QSet<int> keys;
    const auto fill = [&] {
        int top = -1;
        for (int k : keys)
            top = qMax(top, k);
        for (int k = 0; k < top; ++k)
            if (!keys.contains(k))
                out << QStringLiteral("%1=").arg(k, 4, 10, QChar('0'));
        keys.clear();
    };
    for (const QString &line : lines) {
        if (line.startsWith('['))
            fill();
        bool ok = false;
        // The '=' test is also needed because a line that is only a number has no '=' but still
        // parses as an integer.
        const int k = line.section('=', 0, 0).toInt(&ok);
        if (ok && line.contains('='))
            keys.insert(k);
        out << line;
    }
    fill();
    return out.join('\n');
}

void PwFixture::registerArea()
{
    ui::registerPanel(kMainWindow, "PANEL_PRINCIPAL", makeMainWindow);
    passwords_register();
}

void PwFixture::resetArea()
{
    passwords_reset_for_tests();
}

testsupport::DeviceSetup PwFixture::setup() const
{
    testsupport::DeviceSetup s;
    s.languageIni = contiguousLanguageFile(testsupport::shippedLanguageFile());
    return s;
}

void PwFixture::SetUp()
{
    ASSERT_FALSE(testsupport::shippedLanguageFile().isEmpty()) << "language.ini beside the tests";
    // Stops when the device fixture failed, so no hook or panel is set up on a broken link.
    DeviceFixture::SetUp();
    if (HasFatalFailure())
        return;
    kit::setNavigation(&g_navigation);

    // Only prompts and file choosers use the script; messages and other kinds get a default answer
    // and consume nothing.
    popups->answer = [this](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        if (r.kind != ui::PopupKind::Prompt && r.kind != ui::PopupKind::FileSelect)
            return a;
        // With nothing left, a prompt gets result -1 as a cancel, and a chooser gets result 0 with
        // an empty text, which chooses nothing.
        if (m_script.empty()) {
            ++unexpected;
            a.result = r.kind == ui::PopupKind::Prompt ? -1 : 0;
            return a;
        }
        const QString next = m_script.front();
        m_script.pop_front();
        if (r.kind == ui::PopupKind::Prompt) {
            // For a prompt, kCancel becomes result -1 with an empty text. Any other entry becomes
            // result 0, with the entry as the typed text.
            a.result = next == kCancel ? -1 : 0;
            a.text = next == kCancel ? QString() : next;
        } else {
            a.text = next == kCancel ? QString() : next;
        }
        return a;
    };

    principal = LoadPanel(0, kPanelFile, kMainWindow);
    ASSERT_GT(principal, 0);
    kit::setProtectionOff(false, principal);
    DisplayPanel(principal);
}

void PwFixture::TearDown()
{
    DeviceFixture::TearDown();
    kit::setNavigation(nullptr);
    EXPECT_EQ(unexpected, 0) << "prompts or file choosers nobody expected";
    EXPECT_TRUE(m_script.empty()) << "answers left unused: " << m_script.size();
}

void PwFixture::script(const QStringList &answers)
{
    for (const QString &a : answers)
        m_script.push_back(a);
}

QStringList PwFixture::messages() const
{
    QStringList out;
    for (const auto &r : popups->seen)
        if (r.kind == ui::PopupKind::Message)
            out << r.title + " | " + r.text;
    return out;
}

QList<ui::PopupRequest> PwFixture::promptRequests() const
{
    QList<ui::PopupRequest> out;
    for (const auto &r : popups->seen)
        if (r.kind == ui::PopupKind::Prompt)
            out << r;
    return out;
}

QStringList PwFixture::prompts() const
{
    QStringList out;
    for (const auto &r : promptRequests())
        out << r.title + " | " + r.text;
    return out;
}

std::vector<Write> PwFixture::writes() const
{
    std::vector<Write> out;
    for (const testsupport::DeviceRequest &r : DeviceFixture::writes()) {
        Write w;
        w.start = r.start;
        // Turns each pair of bytes into one value through testsupport::be16At, and drops an odd
        // trailing byte. Example: six data bytes give three values.
        for (int i = 0; i + 1 < r.data.size(); i += 2)
            w.values.push_back(testsupport::be16At(r.data, i));
        out.push_back(w);
    }
    return out;
}

void PwFixture::menu(const char *item)
{
    // Looks up the action by its object name among all of the main window's descendants.
    auto *a = PanelWidget(principal)->findChild<QAction *>(item);
    ASSERT_NE(a, nullptr) << item;
    a->trigger();
}

QString PwFixture::menuText(const char *item) const
{
    return GetMenuBarAttribute(GetPanelMenuBar(principal), item, ATTR_ITEM_NAME).toString();
}

QString PwFixture::label(int n) { return QString::fromUtf8(Label(n)); }

} // namespace pwtest
