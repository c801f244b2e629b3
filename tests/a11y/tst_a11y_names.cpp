// Every window and control to a screen reader, through Qt's accessibility interfaces: in
// every language of the shipped language file, each panel's window has a window or dialog
// role and a title of its own, each control a name from its caption that is not its value,
// twins are told apart by their description, and values shown only as paint are text.
#include "tests/a11y/a11y_fixture.h"

#include "app/traffic_light.h"
#include "screens/monitoring/monitoring.h"
#include "ui/widgets.h"

#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QMainWindow>
#include <QSet>

using namespace a11ytest;

namespace {

// The full scales of the two input (or output) types: the screen shows the one of its type.
const QStringList kAlternatives = {"IN_ANAL_FONDO_ESCALA_A", "IN_ANAL_FONDO_ESCALA_B",
                                   "OUT_ANAL_FONDO_ESCALA_A", "OUT_ANAL_FONDO_ESCALA_B"};

QString describe(QAccessibleInterface *i)
{
    QObject *o = i->object();
    return QStringLiteral("%1 [%2] name '%3' value '%4'")
        .arg(o ? o->objectName() : QStringLiteral("?"))
        .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QString())
        .arg(i->text(QAccessible::Name), i->text(QAccessible::Value));
}

// What a screen reader could not use in the window: a role that is no window's, a missing
// or borrowed title, a control without a name or named by its value, twins that read the
// same, a read-only value offered as editable.
QStringList problems(int panel, int resource)
{
    QStringList out;
    QWidget *w = PanelWidget(panel);
    QAccessibleInterface *win = QAccessible::queryAccessibleInterface(w);
    if (!win)
        return {"no accessibility interface"};
    if (win->role() != QAccessible::Window && win->role() != QAccessible::Dialog)
        out << QStringLiteral("window role %1").arg(int(win->role()));
    const QString title = win->text(QAccessible::Name).trimmed();
    if (title.isEmpty())
        out << "window without a name";
    else if (resource != PANEL_PRINCIPAL && title == QLatin1String("TVK"))
        out << "window named as the main window";
    QHash<QString, QString> seen; // name and description -> the control that reads so
    walk(win, [&](QAccessibleInterface *i) {
        if (i == win || !isControlRole(i->role()))
            return;
        const QString name = i->text(QAccessible::Name).trimmed();
        const QString value = i->text(QAccessible::Value).trimmed();
        if (name.isEmpty())
            out << describe(i) + ": no name";
        else if (name == value && i->role() != QAccessible::List && i->role() != QAccessible::Table)
            out << describe(i) + ": named by its value";
        if (auto *edit = qobject_cast<QLineEdit *>(i->object());
            edit && edit->property("role").toString() == QLatin1String("display")
            && (!i->state().readOnly || i->state().editable))
            out << describe(i) + ": a shown value offered as editable";
        if (!qobject_cast<QWidget *>(i->object()) || i->state().invisible)
            return; // menu items (each menu is its own list), and what is not shown
        QString id = i->object()->objectName();
        if (kAlternatives.contains(id))
            id.chop(2); // one of two fields the screen never shows together
        const QString reads = QStringLiteral("%1 %2 / %3").arg(int(i->role())).arg(name,
                                  i->text(QAccessible::Description));
        if (!name.isEmpty() && seen.contains(reads) && seen.value(reads) != id)
            out << describe(i) + ": reads as " + seen.value(reads) + " does (" + reads + ")";
        seen.insert(reads, id);
    });
    return out;
}

} // namespace

TEST_F(ShippedLanguages, EveryControlOfEveryPanelInEveryLanguageIsNamed)
{
    QStringList offenders;
    for (int language = 1; language <= languages; ++language) {
        ASSERT_TRUE(language_load(language, "", ""));
        for (const ShownPanel &p : everyPanel()) {
            const int h = show(p);
            ASSERT_GT(h, 0) << p.where().toStdString();
            for (const QString &why : problems(h, p.resource))
                offenders << QStringLiteral("%1, language %2: %3").arg(p.where()).arg(language).arg(why);
            DiscardPanel(h);
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " problems:\n"
                                     << offenders.join('\n').toStdString();
}

TEST_F(ShippedLanguages, NamesFollowTheLanguage)
{
    ASSERT_TRUE(language_load(1, "", ""));
    const int h = show({PANEL_PRINCIPAL, ui::panelLabellers(PANEL_PRINCIPAL).value(0)});
    auto name = [&](const char *id) {
        return QAccessible::queryAccessibleInterface(CtrlWidget(h, id))->text(QAccessible::Name);
    };
    EXPECT_EQ(name("PRINCIPAL_PUERTO"), QString::fromUtf8(Label(17)));
    EXPECT_EQ(name("PRINCIPAL_CONECTAR"), QString::fromUtf8(Label(15)));
    const QString spanish = name("PRINCIPAL_PUERTO");
    // The same window labelled again in another language, as the screens are.
    ASSERT_TRUE(language_load(3, "", ""));
    TVK_new_Poner_Etiquetas_PRINCIPAL(h, etiqueta);
    settle();
    EXPECT_EQ(name("PRINCIPAL_PUERTO"), QString::fromUtf8(Label(17)));
    EXPECT_NE(name("PRINCIPAL_PUERTO"), spanish);
    EXPECT_EQ(name("PRINCIPAL_CONECTAR"), QString::fromUtf8(Label(15)));
}

// (Their changes are announced with value-change events; Qt delivers those only while a
// screen reader's bridge is active, which the offscreen platform never is.)
TEST_F(ShippedLanguages, PaintedValuesAreText)
{
    ASSERT_TRUE(language_load(2, "", ""));
    const int h = show({PANEL_ESTADO, ui::panelLabellers(PANEL_ESTADO).value(0)});
    auto iface = [&](const char *id) {
        return QAccessible::queryAccessibleInterface(CtrlWidget(h, id));
    };
    const QLocale locale;

    // A gauge: its reading as text and through the value interface.
    SetCtrlAttribute(h, "ESTADO_AI", ATTR_MAX_VALUE, 20.0);
    SetCtrlVal(h, "ESTADO_AI", 12.5);
    auto *gauge = qobject_cast<TvkGauge *>(CtrlWidget(h, "ESTADO_AI"));
    EXPECT_EQ(iface("ESTADO_AI")->text(QAccessible::Value), gauge->readoutText());
    EXPECT_TRUE(iface("ESTADO_AI")->text(QAccessible::Value).startsWith(locale.toString(12.5, 'f', 1)));
    QAccessibleValueInterface *v = iface("ESTADO_AI")->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), 20.0);

    // A lamp and a relay contact picture: their state in the chosen language.
    const char *lamp = "ESTADO_INDICADOR_1";
    SetCtrlVal(h, lamp, 1);
    EXPECT_EQ(iface(lamp)->text(QAccessible::Value), QString::fromUtf8(Label(920)));
    SetCtrlVal(h, lamp, 0);
    EXPECT_EQ(iface(lamp)->text(QAccessible::Value), QString::fromUtf8(Label(921)));
    SetCtrlAttribute(h, "ESTADO_RELE_1", ATTR_IMAGE_FILE, "NO.ico");
    EXPECT_EQ(iface("ESTADO_RELE_1")->text(QAccessible::Value), QString::fromUtf8(Label(922)));
    SetCtrlAttribute(h, "ESTADO_RELE_1", ATTR_IMAGE_FILE, "NC.ico");
    EXPECT_EQ(iface("ESTADO_RELE_1")->text(QAccessible::Value), QString::fromUtf8(Label(923)));

    // A switch: checked or not, and the text it shows for that.
    QAccessibleInterface *option = iface("ESTADO_R1_OPCION");
    SetCtrlVal(h, "ESTADO_R1_OPCION", 1);
    EXPECT_TRUE(option->state().checked);
    EXPECT_EQ(option->text(QAccessible::Value),
              GetCtrlAttribute(h, "ESTADO_R1_OPCION", ATTR_ON_TEXT).toString());

    // A graph: the points of its curve.
    const float x[] = {4, 20}, y[] = {0, 2.5f};
    int page = 0;
    ASSERT_EQ(GetPanelHandleFromTabPage(h, "ESTADO_SALIDAS", 0, &page), 0);
    PlotXY(page, "SALIDA_GRAFICO", x, y, 2, 0xff0000);
    const QString points = QAccessible::queryAccessibleInterface(CtrlWidget(page, "SALIDA_GRAFICO"))
                               ->text(QAccessible::Value);
    EXPECT_TRUE(points.contains(locale.toString(2.5)) && points.contains("20")) << points.toStdString();
}

TEST_F(ShippedLanguages, TheCommunicationLightSaysWhatItShows)
{
    ASSERT_TRUE(language_load(2, "", ""));
    const int h = principal_load();
    ASSERT_GT(h, 0);
    icono_comunicaciones_barra_tareas = Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo();
    QWidget *light = PanelWidget(h)->findChild<QWidget *>("PRINCIPAL_SEMAFORO");
    ASSERT_NE(light, nullptr);
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(light);
    EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(Label(924)));
    EXPECT_EQ(i->text(QAccessible::Description), QString::fromUtf8(Label(929))); // link closed
    WT_RemoveSysTrayIcon(icono_comunicaciones_barra_tareas);
}
