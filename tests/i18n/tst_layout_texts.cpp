// Every text a panel shows comes from the label file. Each registered panel is loaded and
// labelled as the program labels it, in a language whose every label reads "Deutsch:N";
// every text the operator can see (captions, buttons, switch texts, group and tab titles,
// ring items, tooltips, menus, headers, window titles) must then be made of such labels,
// numbers and signs only. An English word left over from a layout, or written in the code,
// shows as a word outside the labels.
#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

// Words that read the same in every language: the product's name, the names of the
// protocols, link kinds, units and measurement symbols a technician reads in any language,
// and the languages' own names in the language menu.
const QStringList kSameInEveryLanguage = {
    "TVK", "Modbus", "TCP", "RTU", "IP", "COM", "USB", "kWh", "kvarh", "kVAh", "Hz", "mA", "kW",
    "kvar", "kVA", "PF", "ms", "IN", "PΣ", "QΣ", "SΣ", "PFΣ",
    "Español", "English", "Deutsch", "Português", "Italiano"};
// Controls whose text is a name: the maker's name and line in the About box.
const QStringList kNames = {"INFO_EMPRESA.", "INFO_LINEA."};

// The words of a text that are not labels: what is left once every "Deutsch:N" is taken
// out, in words of two letters or more.
QStringList foreignWords(const QString &shown)
{
    QString rest = shown;
    if (rest.contains('<'))
        rest = [&] {
            QTextDocument d;
            d.setHtml(rest);
            return d.toPlainText();
        }();
    rest.remove(QRegularExpression("Deutsch:\\d+"));
    QStringList out;
    static const QRegularExpression word("\\p{L}{2,}");
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const QString w = it.next().captured();
        if (!kSameInEveryLanguage.contains(w))
            out << w;
    }
    return out;
}

struct Seen {
    QString where; // the widget and what of it
    QString text;
};

void look(QWidget *top, QList<Seen> *out)
{
    const auto add = [out](QObject *o, const char *what, const QString &t) {
        if (!t.isEmpty())
            out->append({QString("%1.%2").arg(o->objectName().isEmpty()
                                                  ? QString(o->metaObject()->className())
                                                  : o->objectName(),
                                              what),
                         t});
    };
    add(top, "title", top->windowTitle());
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top))
            continue;
        add(w, "toolTip", w->toolTip());
        if (auto *l = qobject_cast<QLabel *>(w))
            add(w, "text", l->text());
        if (auto *s = qobject_cast<TvkSwitch *>(w)) {
            add(w, "onText", s->onText());
            add(w, "offText", s->offText());
        } else if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(w, "text", ui::withoutMnemonic(b->text()));
        if (auto *g = qobject_cast<QGroupBox *>(w))
            add(w, "title", g->title());
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                add(w, "item", c->itemText(i));
        if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                add(w, "tab", t->tabText(i));
        if (auto *e = qobject_cast<QLineEdit *>(w))
            add(w, "placeholder", e->placeholderText());
        if (auto *led = qobject_cast<TvkLed *>(w))
            add(w, "caption", led->caption());
        if (auto *g = qobject_cast<TvkGauge *>(w))
            add(w, "caption", g->caption());
        if (auto *g = qobject_cast<TvkGraph *>(w))
            add(w, "caption", g->caption());
        if (auto *t = qobject_cast<QTableWidget *>(w))
            for (int c = 0; c < t->columnCount(); ++c)
                if (QTableWidgetItem *h = t->horizontalHeaderItem(c))
                    add(w, "header", h->text());
        if (auto *bar = qobject_cast<QMenuBar *>(w))
            for (QAction *a : bar->actions()) {
                add(a, "menu", ui::withoutMnemonic(a->text()));
                if (QMenu *m = a->menu())
                    for (QAction *item : m->actions())
                        add(item, "item", ui::withoutMnemonic(item->text()));
            }
    }
}

TEST(LayoutTexts, EveryPanelShowsOnlyLabelsInAnotherLanguage)
{
    freshStore();
    ui::resetForTests();
    tvk_register_all();
    ProgramDir dir(languageFile({"Español", "English", "Deutsch", "Português", "Italiano"}, 900));
    PopupRecorder popups;
    ASSERT_TRUE(language_load(3, "", ""));
    ASSERT_EQ(QString::fromUtf8(Label(2)), "Deutsch:2");

    QStringList offenders;
    for (int resource : ui::registeredPanels()) {
        QList<ui::PanelLabeller> labellers = ui::panelLabellers(resource);
        if (labellers.isEmpty())
            labellers.append(nullptr); // shown with the layout's own texts
        for (ui::PanelLabeller label : labellers) {
            const int p = LoadPanel(0, kPanelFile, resource);
            ASSERT_GT(p, 0) << resource;
            if (label)
                label(p, etiqueta);
            DisplayPanel(p);
            QApplication::processEvents();
            QList<Seen> seen;
            look(PanelWidget(p), &seen);
            for (const Seen &s : seen) {
                if (std::any_of(kNames.begin(), kNames.end(),
                                [&](const QString &n) { return s.where.startsWith(n); }))
                    continue;
                const QStringList words = foreignWords(s.text);
                if (!words.isEmpty())
                    offenders << QString("%1 %2: \"%3\" (%4)")
                                     .arg(ui::panelName(resource), s.where, s.text,
                                          words.join(' '));
            }
            DiscardPanel(p);
        }
    }
    offenders.removeDuplicates();
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " texts not from the labels:\n"
                                     << offenders.join('\n').toStdString();
    language_free_table(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    ui::resetForTests();
}

// The question popups' own buttons are in the language in use: the real message box, its
// buttons read while it waits for the operator, then answered with the "yes" button.
TEST(LayoutTexts, PopupButtonsSpeakTheLanguageInUse)
{
    freshStore();
    ui::resetForTests();
    ProgramDir dir(languageFile({"Español", "English", "Deutsch", "Português", "Italiano"}, 900));
    ASSERT_TRUE(language_load(3, "", ""));
    ASSERT_FALSE(ui::hasPopupHandler()); // the real box, not a recorder

    QStringList buttons;
    bool answered = false;
    const auto answerWhenShown = [&](auto &&self) -> void {
        QTimer::singleShot(20, [&, self] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return self(self);
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                answered = true;
                yes->click();
            } else
                box->button(QMessageBox::Ok)->click();
        });
    };
    answerWhenShown(answerWhenShown);
    EXPECT_EQ(ConfirmPopup("Deutsch:1", "Deutsch:2"), 1);
    EXPECT_TRUE(answered);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Deutsch:698", "Deutsch:699"}));

    buttons.clear();
    answerWhenShown(answerWhenShown);
    MessagePopup("Deutsch:1", "Deutsch:2");
    EXPECT_EQ(buttons, QStringList{"Deutsch:303"});
    EXPECT_EQ(ui::popupButtonTexts().cancel, "Deutsch:595");

    language_free_table(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    ui::resetForTests();
}

// The shipped language file is read up to its last label in every language: the label table
// ends at the first item missing from a section, so a gap in the numbering would leave every
// label after it empty.
TEST(LayoutTexts, TheShippedFileReachesItsLastLabelsInEveryLanguage)
{
    freshStore();
    ui::resetForTests();
    ProgramDir dir(testsupport::shippedLanguageFile());
    int count = 0;
    ASSERT_EQ(Brix_NumeroDeIdiomas(&count), 0);
    ASSERT_GE(count, 5);
    for (int language = 1; language <= count; ++language) {
        ASSERT_TRUE(language_load(language, "", ""));
        for (int n : {621, 650, 660, 668, 680, 697, 698, 699, 761, 776})
            EXPECT_STRNE(Label(n), "") << "language " << language << ", label " << n;
        EXPECT_FALSE(ui::popupButtonTexts().yes.isEmpty()) << "language " << language;
    }
    language_free_table(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    ui::resetForTests();
}

} // namespace
