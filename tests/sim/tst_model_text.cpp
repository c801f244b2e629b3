// The device's model and version text, decoded in one place (device/model_version.h) and
// read the same everywhere the device is named: the model/version screen, the status screen,
// the device report, the device finder's line, and the simulated device's own block.
#include "app/info.h"
#include "screens/kit/device_screen.h"
#include "app/shell.h"
#include "device/finder.h"
#include "device/model_version.h"
#include "device/report.h"
#include "screens/monitoring/monitoring.h"
#include "tests/support/device_fixture.h"
#include "ui/runtime.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const unsigned char *bytesOf(const QByteArray &block)
{
    return reinterpret_cast<const unsigned char *>(block.constData());
}

// Blocks as they come off the wire (registers 839..846, each high byte first).
const struct Block {
    const char *name;
    QByteArray block;
    const char *model, *version;         // as the model/version screen reads them
    const char *shownModel, *shownVersion; // as documents, headers and tvk-cli show them
} kBlocks[] = {
    {"full texts", QByteArray("2V0.-71b31" "VT-K1A", 16), "TVK-A1", "V2.07-b113", "TVK-A1", "V2.07-b113"},
    // A zero byte ends a text early, whatever stands behind it; the model starts at byte 10.
    {"short texts", QByteArray("1V\0." "xxxxxx" "\0M" "\0zzz", 16), "M", "V1.", "M", "V1."},
    {"empty", QByteArray(16, '\0'), "", "", "", ""},
    // Blanks and unprintable bytes: kept for the edit field; dropped, and blanks at either
    // end cut, for reading.
    {"blanks and control bytes", QByteArray(" V\x01" "1" "    " "  " "\x7f" "T" "  " " K", 16),
     "T\x7f" "  K ", "V 1\x01      ", "T  K", "V 1"},
};

TEST(ModelVersionBlock, EveryPlaceReadsTheModelVersionScreensLayout)
{
    for (const Block &b : kBlocks) {
        SCOPED_TRACE(b.name);
        const modelversion::Texts raw = modelversion::decode(bytesOf(b.block));
        EXPECT_EQ(raw.model, QString::fromLatin1(b.model));
        EXPECT_EQ(raw.version, QString::fromLatin1(b.version));
        const modelversion::Texts shown = modelversion::shown(bytesOf(b.block));
        EXPECT_EQ(shown.model, QString::fromLatin1(b.shownModel));
        EXPECT_EQ(shown.version, QString::fromLatin1(b.shownVersion));

        // The model/version screen's named functions and the device report say the same.
        QString version, model;
        version_from_block(bytesOf(b.block), &version, &model);
        EXPECT_EQ(model, raw.model);
        EXPECT_EQ(version, raw.version);
        devicereport::modelVersion(bytesOf(b.block), &model, &version);
        EXPECT_EQ(model, shown.model);
        EXPECT_EQ(version, shown.version);
        // The finder's line (tvk-cli scan, the finder window): model, then version.
        EXPECT_EQ(finder::blockText(b.block), (shown.model + ' ' + shown.version).trimmed());

        // What the screen writes back from the texts it read is the block up to the ends.
        unsigned char again[16];
        modelversion::encode(raw.version, raw.model, again);
        EXPECT_EQ(modelversion::decode(again).model, raw.model);
        EXPECT_EQ(modelversion::decode(again).version, raw.version);
    }
    EXPECT_EQ(modelversion::line(bytesOf(kBlocks[0].block)), "TVK-A1 / V2.07-b113");
    EXPECT_EQ(modelversion::line(bytesOf(kBlocks[2].block)), "");
}

class ModelText : public DeviceFixture {
protected:
    void registerArea() override { tvk_register_all(); }
    void resetArea() override { info_reset_for_tests(); }
};

// The simulated device holds a model and version as a real one does, and the status screen
// reads them as the model/version screen does.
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
    const int version = kit::DeviceScreen::openPanel(PANEL_VERSION);
    ASSERT_GT(version, 0);
    tick(TVK_new_Timeloop_Version, version, "VERSION_TIMER");
    const QString versionModel = text(version, "VERSION_MODELO");
    const QString versionVersion = text(version, "VERSION_VERSION");

    EXPECT_EQ(versionModel, "TVK-A1");
    EXPECT_EQ(versionVersion, "V2.07-b113");
    EXPECT_EQ(statusModel, versionModel);
    EXPECT_EQ(statusVersion, versionVersion);

    commit(TVK_Terminar_Cambiar_Ver, version, "VERSION_CERRAR");
}

} // namespace
