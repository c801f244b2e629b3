// Screenshots of the program for the user manuals: the simulated device on a loopback port,
// the main window connected to it, and every screen opened the way an operator opens it
// (buttons and menu items of the windows, by their ids), each grabbed to a PNG once it has
// read the device. Screens this build does not have are skipped and named.
//
//   tvk-screenshots OUTPUT_FOLDER     writes OUTPUT_FOLDER/es/*.png and OUTPUT_FOLDER/en/*.png
#include "app/shell.h"
#include "app/connect.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "link/link.h"
#include "sim/sim.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One action of an operator: press a button, pick a menu item or type into a field of the
// window in front; `value` is what is typed.
struct Step {
    const char *id;
    const char *value = nullptr;
    int deviceReg = -1, deviceValue = 0; // a register set on the device before the step
};

// A register of the simulated device and the value it holds for one picture.
struct DeviceValue {
    int reg;
    quint16 value;
};

struct Shot {
    const char *file;
    std::vector<Step> steps;
    double settle = 1.2; // seconds for the screen's reads before the picture is taken
    // Set on the device before the first step and put back after the picture, so that a
    // screen is pictured in a telling state without changing the pictures after it.
    std::vector<DeviceValue> device = {};
};

// Relay 1 in multi-function mode 4 (its function slots F0 to F2 hold overvoltage,
// undervoltage and overcurrent) and relay 2 in function mode 2 with function 6 (maximum
// active power), left normally closed: the relay screens with every part of them in use.
const std::vector<DeviceValue> kRelaysInUse = {{816, 4}, {827, 2}, {830, 6}};

// The equipment and relay passwords of the simulated device.
const std::vector<Shot> kShots = {
    {"principal", {}},
    {"parametros", {{"PRINCIPAL_PARAMETROS"}}, 1.5},
    {"estado", {{"PRINCIPAL_ESTADO"}}, 2.5},
    {"energia", {{"PRINCIPAL_ENERGIA"}}, 1.5},
    {"reset_energia", {{"PRINCIPAL_ENERGIA"}, {"ENERGIA_RESET"}}, 0.5},
    {"version", {{"PRINCIPAL_VERSION"}}},
    {"acerca", {{"MENU_INFO_ACERCA"}}, 0.3},
    {"contrasena", {{"PRINCIPAL_CONF_EQUIPO"}}},
    {"conf_equipo", {{"PRINCIPAL_CONF_EQUIPO"}, {"CONTRASENA_VALOR", "1234"}, {"CONTRASENA_ACEPTAR"}}},
    {"in_out", {{"PRINCIPAL_IN_OUT"}}, 0.3},
    {"entrada_analogica", {{"PRINCIPAL_IN_OUT"}, {"IN_OUT_ENTRADA_ANAL"}}, 1.5},
    {"salida_analogica", {{"PRINCIPAL_IN_OUT"}, {"IN_OUT_SALIDA_ANAL_1"}}, 1.5},
    {"entradas_digitales", {{"PRINCIPAL_IN_OUT"}, {"IN_OUT_DIGITAL"}}, 2.0},
    {"reles_hub", {{"PRINCIPAL_CONF_RELES", nullptr, 838, 1}, {"CONTRASENA_VALOR", "5678"}, {"CONTRASENA_ACEPTAR"}}},
    {"conf_reles", {{"PRINCIPAL_CONF_RELES", nullptr, 838, 1}, {"CONTRASENA_VALOR", "5678"}, {"CONTRASENA_ACEPTAR"}, {"CONF_RELES_1_SOFT"}}, 1.5, kRelaysInUse},
    {"reles_potenciometros", {{"PRINCIPAL_CONF_RELES", nullptr, 838, 0}, {"CONTRASENA_VALOR", "5678"}, {"CONTRASENA_ACEPTAR"}, {"CONF_RELES_1_POT"}}, 1.5, kRelaysInUse},
    {"cambio_contrasena", {{"MENU_CONTRASENA_EQUIPO"}}, 0.5},
};

void settle(double seconds)
{
    QDeadlineTimer t(qint64(seconds * 1000));
    while (!t.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QList<QWidget *> shownWindows()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isHidden())
            out << w;
    return out;
}

QWidget *front(const QList<QWidget *> &before)
{
    const QList<QWidget *> now = shownWindows();
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (!before.contains(*it))
            return *it;
    return now.isEmpty() ? nullptr : now.last();
}

// Does what the step says in window w; false when w has no such control or item.
bool act(QWidget *w, const Step &s)
{
    if (auto *a = w->findChild<QAction *>(s.id)) {
        a->trigger();
        return true;
    }
    QWidget *c = w->findChild<QWidget *>(s.id);
    if (!c || !c->isEnabled())
        return false;
    if (s.value) {
        if (auto *e = qobject_cast<QLineEdit *>(c))
            e->setText(s.value);
        else if (auto *n = qobject_cast<QSpinBox *>(c))
            n->setValue(QString(s.value).toInt());
        else
            return false;
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(c)) {
        b->click();
        return true;
    }
    return false;
}

// Closes every window but the main one, newest first, by its own close control.
void backToMain(QWidget *main)
{
    for (int round = 0; round < 6; ++round) {
        QList<QWidget *> open = shownWindows();
        open.removeAll(main);
        if (open.isEmpty())
            break;
        open.last()->close();
        settle(0.2);
    }
    for (QWidget *w : shownWindows())
        if (w != main)
            w->hide();
    main->show();
}

bool takeShotOnDevice(const Shot &shot, sim::Simulator &device, int mainPanel, const QString &dir)
{
    QWidget *main = PanelWidget(mainPanel);
    QWidget *window = main;
    for (const Step &s : shot.steps) {
        if (s.deviceReg >= 0)
            device.setReg(s.deviceReg, quint16(s.deviceValue));
        const QList<QWidget *> before = shownWindows();
        if (!act(window, s)) {
            std::printf("  skipped %s: no %s in this build\n", shot.file, s.id);
            backToMain(main);
            return false;
        }
        settle(0.3);
        window = front(before);
        if (!window) {
            std::printf("  skipped %s: %s opened nothing\n", shot.file, s.id);
            backToMain(main);
            return false;
        }
    }
    if (!shot.steps.empty() && window == main) {
        std::printf("  skipped %s: its screen is not in this build\n", shot.file);
        backToMain(main);
        return false;
    }
    settle(shot.settle);
    const QString path = dir + "/" + shot.file + ".png";
    const bool ok = window->grab().save(path);
    std::printf("  %s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    backToMain(main);
    return ok;
}

bool takeShot(const Shot &shot, sim::Simulator &device, int mainPanel, const QString &dir)
{
    std::vector<DeviceValue> saved;
    for (const DeviceValue &v : shot.device) {
        saved.push_back({v.reg, device.reg(v.reg)});
        device.setReg(v.reg, v.value);
    }
    const bool ok = takeShotOnDevice(shot, device, mainPanel, dir);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        device.setReg(it->reg, it->value);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("TVK_CONFIG_DIR", settings.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tvk-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    store::reload();
    // Popups are answered without a person: messages acknowledged, questions declined.
    ui::setPopupHandler([](const ui::PopupRequest &r) {
        if (r.kind != ui::PopupKind::Panel)
            std::printf("  (popup \"%s\": %s)\n", qPrintable(r.title), qPrintable(r.text.simplified()));
        ui::PopupAnswer a;
        a.result = r.kind == ui::PopupKind::Prompt ? -1 : 0;
        return a;
    });
    tvk_register_all();

    sim::Options o;
    o.moving = true;
    sim::Simulator device(o);
    const quint16 port = device.listenTcp(sim::Framing::Mbap);
    if (!port) {
        std::fprintf(stderr, "tvk-screenshots: the simulated device could not be started\n");
        return 1;
    }
    int written = 0;
    for (auto [lang, folder] : {std::pair{1, "es"}, std::pair{2, "en"}}) {
        std::printf("%s:\n", folder);
        QDir().mkpath(out + "/" + folder);
        store::writeString("Language", "Language", QString::number(lang));
        if (etiqueta)
            language_free_table(etiqueta, etiqueta_slots);
        etiqueta = Brix_AsignarIdioma();
        if (!etiqueta)
            return 1;
        const int panel = principal_load();
        if (panel < 0)
            return 1;
        panelPrincipal = panel;
        TVK_new_Poner_Etiquetas_PRINCIPAL(panel, etiqueta);
        principal_protection_item(panel);
        PanelWidget(panel)->resize(PanelWidget(panel)->sizeHint());
        DisplayPanel(panel);
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", 100);
        SetCtrlVal(panel, "PRINCIPAL_IP", "127.0.0.1");
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(port));
        SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", int(o.id));
        SetCtrlVal(panel, "PRINCIPAL_CONECTAR", 1);
        TVK_new_Abrir_Puerto(panel, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        for (const Shot &s : kShots)
            written += takeShot(s, device, panel, out + "/" + folder);
        SetCtrlVal(panel, "PRINCIPAL_CONECTAR", 0);
        TVK_new_Abrir_Puerto(panel, "PRINCIPAL_CONECTAR", EVENT_COMMIT, nullptr, 0, 0);
        DiscardPanel(panel);
        settle(0.1);
    }
    std::printf("%d pictures\n", written);
    return written ? 0 : 1;
}
