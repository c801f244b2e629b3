// Every text of every panel fits its control, in every language of the shipped language
// file: each registered panel is loaded, labelled as the program labels it, shown at its
// natural size, and every visible caption, button, group title, tab title, ring item and
// menu title is measured against the room it gets.
#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"
#include "platform/store.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Why a widget's text does not fit, or empty when it does.
QString misfit(QWidget *w)
{
    // Every width below is measured with the widget's own font.
    const QFontMetrics fm = w->fontMetrics();
    auto tooWide = [](const QString &text, int need, int has) {
        return QString("\"%1\" needs %2 px, has %3").arg(text).arg(need).arg(has);
    };
    if (auto *l = qobject_cast<QLabel *>(w)) {
        // Labels that are empty, show a pixmap or hold rich text are skipped, because plain line
        // widths do not measure them.
        if (l->text().isEmpty() || !l->pixmap().isNull() || l->textFormat() == Qt::RichText)
            return {};
        // An elided text that carries the whole one in its tooltip is shown on purpose.
        if (l->text().contains(QChar(0x2026)) && !l->toolTip().isEmpty())
            return {};
        // The room is the contents rect shrunk by the margin on each side: 100 px wide with margin
        // 4 leaves 92.
        const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(),
                                                   -l->margin());
        // A wrapping label never runs out of width, so its height is checked instead: the height
        // it needs at its current width against the height it has.
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            return need > l->height() ? QString("\"%1\" needs %2 px of height, has %3")
                                            .arg(l->text()).arg(need).arg(l->height())
                                      : QString();
        }
        // Each line is measured on its own, with every '&' removed first.
        for (const QString &line : l->text().split('\n')) {
            const int need = fm.horizontalAdvance(QString(line).remove('&'));
            if (need > r.width())
                return tooWide(line, need, r.width());
        }
        return {};
    }
    // A button fits when its size hint is no wider than the button. One with empty text() is
    // skipped unless it is a TvkSwitch, which is measured anyway.
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        if (b->text().isEmpty() && !qobject_cast<TvkSwitch *>(w))
            return {};
        const int need = b->sizeHint().width();
        return need > b->width() ? tooWide(b->text(), need, b->width()) : QString();
    }
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
        if (g->title().isEmpty())
            return {};
        // The title plus the width of two spaces: a title of 80 px with 4 px spaces needs 88.
        const int need = fm.horizontalAdvance(g->title()) + 2 * fm.horizontalAdvance(' ');
        return need > g->width() ? tooWide(g->title(), need, g->width()) : QString();
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        // Items are measured against the edit field that the style carves out of this combo, not
        // against the whole combo width.
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                       QStyle::SC_ComboBoxEditField, c);
        for (int i = 0; i < c->count(); ++i) {
            const int need = fm.horizontalAdvance(c->itemText(i));
            if (need > field.width())
                return tooWide(c->itemText(i), need, field.width());
        }
        return {};
    }
    if (auto *t = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < t->count(); ++i) {
            // Each tab needs its text width plus the style's horizontal tab spacing, and is
            // compared with its own tabRect.
            const int need = fm.horizontalAdvance(QString(t->tabText(i)).remove('&')) +
                             t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
            if (need > t->tabRect(i).width())
                return tooWide(t->tabText(i), need, t->tabRect(i).width());
        }
        return {};
    }
    if (auto *m = qobject_cast<QMenuBar *>(w)) {
        for (QAction *a : m->actions()) {
            if (!a->isVisible() || a->text().isEmpty())
                continue;
            const QRect r = m->actionGeometry(a);
            // A title that has no geometry, or geometry outside the bar's rect, counts as not
            // shown.
            if (r.isEmpty() || !m->rect().contains(r))
                return QString("\"%1\" is pushed out of the menu bar").arg(a->text());
        }
        return {};
    }
    if (auto *led = qobject_cast<TvkLed *>(w)) {
        if (led->caption().isEmpty())
            return {};
        const int need = led->sizeHint().width();
        return need > led->width() ? tooWide(led->caption(), need, led->width()) : QString();
    }
    // Any other widget type is not measured and always counts as fitting.
    return {};
}

// Menu items: a menu sizes itself to its longest item, so each only needs to be complete
// (no item hidden behind a scroller).
QStringList menuMisfits(QMenuBar *bar)
{
    QStringList out;
    for (QMenu *m : bar->findChildren<QMenu *>()) {
        // Each menu is sized first, so that an item without valid geometry really lacks room.
        m->adjustSize();
        for (QAction *a : m->actions())
            if (a->isVisible() && !a->isSeparator() && !m->actionGeometry(a).isValid())
                out << QString("menu item \"%1\" has no room").arg(a->text());
    }
    return out;
}

QStringList panelMisfits(int panel)
{
    QStringList out;
    QWidget *top = PanelWidget(panel);
    // Only widgets visible within the panel are checked. The name shown is the object name, or the
    // class name when there is none.
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top))
            continue;
        const QString why = misfit(w);
        if (!why.isEmpty())
            out << QString("%1: %2").arg(w->objectName().isEmpty() ? w->metaObject()->className()
                                                                    : w->objectName(),
                                        why);
        // Menu bars are checked twice: their titles through misfit and their items through
        // menuMisfits.
        if (auto *bar = qobject_cast<QMenuBar *>(w))
            out << menuMisfits(bar);
    }
    return out;
}

TEST(TextFit, EveryPanelInEveryLanguage)
{
    freshStore();
    ui::resetForTests();
    tvk_register_all();
    const QString ini = testsupport::shippedLanguageFile();
    ASSERT_FALSE(ini.isEmpty());
    ProgramDir dir(ini);
    PopupRecorder popups;

    int count = 0;
    // Brix_NumeroDeIdiomas returns 0 on success and fills count. At least five languages are
    // required.
    ASSERT_EQ(Brix_NumeroDeIdiomas(&count), 0);
    ASSERT_GE(count, 5);

    QStringList offenders;
    for (int language = 1; language <= count; ++language) {
        // Each language's table is loaded before any panel, so the labellers below read that
        // language.
        ASSERT_TRUE(language_load(language, "", ""));
        for (int resource : ui::registeredPanels()) {
            QList<ui::PanelLabeller> labellers = ui::panelLabellers(resource);
            // A panel with no labeller is still checked once, with the layout's own texts.
            if (labellers.isEmpty())
                labellers.append(nullptr); // shown with the layout's own texts
            for (ui::PanelLabeller label : labellers) {
                const int p = LoadPanel(0, kPanelFile, resource);
                ASSERT_GT(p, 0) << resource;
                if (label)
                    label(p, etiqueta);
                DisplayPanel(p);
                // Let the layouts settle: a window grown to its new minimum places its
                // children on a later pass.
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
                for (const QString &why : panelMisfits(p))
                    offenders << QString("%1 (%2), language %3: %4")
                                     .arg(ui::panelName(resource))
                                     .arg(resource)
                                     .arg(language)
                                     .arg(why);
                // Each panel is discarded before the next is loaded, so panels do not pile up
                // across languages.
                DiscardPanel(p);
            }
        }
    }
    // One failure lists every misfit in every language, rather than stopping at the first.
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " texts do not fit:\n"
                                     << offenders.join('\n').toStdString();
    // The table is freed and the globals are zeroed, leaving no table for later tests.
    language_free_table(etiqueta, etiqueta_slots);
    etiqueta = nullptr;
    etiqueta_slots = 0;
    ui::resetForTests();
}

} // namespace
