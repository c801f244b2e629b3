/*
 * Builds the inputs-and-outputs tests on the device fixture with the shipped language file,
 * registers the inputs-and-outputs screens, and reads the edited and invalid marks the screens
 * leave as widget properties.
 */
#include "tests/config/iofixture.h"

#include "screens/config/in_out.h"
#include "screens/config/config.h"
#include "ui/runtime.h"

namespace iotest {

void IoFixture::SetUp()
{
    // Stops before the device fixture starts when the shipped language file cannot be found, since
    // setup() hands that file to the fixture.
    ASSERT_FALSE(testsupport::shippedLanguageFile().isEmpty()) << "language.ini beside the tests";
    DeviceFixture::SetUp();
}

testsupport::DeviceSetup IoFixture::setup() const
{
    testsupport::DeviceSetup s;
    s.languageIni = testsupport::shippedLanguageFile();
    return s;
}

void IoFixture::registerArea() { io_register(); }

double IoFixture::attr(int panel, const char *id, int a)
{
    return GetCtrlAttribute(panel, id, UiAttr(a)).toDouble();
}

bool IoFixture::edited(int panel, const char *id)
{
    QWidget *w = CtrlWidget(panel, id);
    // A missing control reads as unmarked.
    return w && w->property("edited").toBool();
}

bool IoFixture::invalid(int panel, const char *id)
{
    QWidget *w = CtrlWidget(panel, id);
    return w && w->property("invalid").toBool();
}

QString IoFixture::saysNoNumberIn(const char *field)
{
    // The curve points carry no caption of their own: the line names them by the last part
    // of their id ("IN_ANAL_Y2": "Y2").
    return says(kit::State::Invalid).arg(QString::fromLatin1(field).section('_', -1));
}

int IoFixture::openHub()
{
    // The hub's handler runs on origin; io_open_panel then finds the panel it opened.
    commit(TVK_new_IN_OUT, origin, "PRINCIPAL_IN_OUT");
    return io_open_panel(PANEL_IN_OUT);
}

std::string hex(const QByteArray &b) { return b.toHex(' ').toUpper().toStdString(); }

} // namespace iotest
