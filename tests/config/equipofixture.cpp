#include "tests/config/equipofixture.h"

#include "screens/config/config.h"
#include "screens/passwords/passwords.h"
#include "ui/runtime.h"

namespace equipotest {

void EquipoFixture::registerArea()
{
    passwords_register();
    config_register();
}

void EquipoFixture::resetArea()
{
    passwords_reset_for_tests();
}

void EquipoFixture::setBytes(int start, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint8 hi = quint8(bytes.at(i));
        const quint8 lo = i + 1 < bytes.size() ? quint8(bytes.at(i + 1)) : 0;
        sim->setReg(start + i / 2, quint16(hi << 8 | lo));
    }
}

QByteArray EquipoFixture::regBytes(int start, int count) const
{
    QByteArray out;
    for (int a = start; a < start + count; ++a) {
        out.append(char(sim->reg(a) >> 8));
        out.append(char(sim->reg(a) & 0xFF));
    }
    return out;
}

bool EquipoFixture::visible(int panel)
{
    return PanelExists(panel) && GetPanelAttribute(panel, ATTR_VISIBLE).toBool();
}

bool EquipoFixture::timerOn(int panel, const char *timer)
{
    return GetCtrlAttribute(panel, timer, ATTR_ENABLED).toBool();
}

void EquipoFixture::takeTimer(int panel, const char *timer)
{
    EXPECT_TRUE(timerOn(panel, timer)) << timer << " armed on opening";
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, false);
}

} // namespace equipotest
