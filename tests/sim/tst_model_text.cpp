// The simulated device's model and version text as the program's two screens read it: the
// status screen (model in bytes 0-5, version in 6-15, as they lie) and the version screen
// (version in bytes 0-9, model in 10-15, the two bytes of each register swapped). Both show
// the same model and the same version, and nothing else from the block.
#include "app/info.h"
#include "app/shell.h"
#include "screens/monitoring/monitoring.h"
#include "tests/support/device_fixture.h"
#include "ui/runtime.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ModelText : public DeviceFixture {
protected:
    void registerArea() override { tvk_register_all(); }
    void resetArea() override
    {
        info_reset_for_tests();
        monitoring_reset_for_tests();
    }
};

TEST_F(ModelText, TheStatusAndVersionScreensReadTheSameModelAndVersion)
{
    commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
    const int status = panelEstado;
    ASSERT_GT(status, 0);
    tick(TVK_new_Timeloop_Estado, status, "ESTADO_TIMER");
    const QString statusModel = text(status, "ESTADO_MODELO");
    const QString statusVersion = text(status, "ESTADO_VERSION");
    commit(TVK_new_Terminar_Estado, status, "ESTADO_SALIR");

    commit(TVK_cambiar_Version, origin, "PRINCIPAL_VERSION");
    const int version = panelVersion;
    ASSERT_GT(version, 0);
    tick(TVK_new_Timeloop_Version, version, "VERSION_TIMER");
    const QString versionModel = text(version, "VERSION_MODELO");
    const QString versionVersion = text(version, "VERSION_VERSION");

    EXPECT_EQ(statusModel, "10");
    EXPECT_EQ(statusVersion, "01");
    EXPECT_EQ(versionModel, statusModel);
    EXPECT_EQ(versionVersion, statusVersion);

    commit(TVK_Terminar_Cambiar_Ver, version, "VERSION_CERRAR");
}

} // namespace
