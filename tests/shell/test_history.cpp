// The change history in the program: the version screen's save is one record of the
// model/version block with the bytes the screen read before it; the File → Change history
// window lists the records newest first with its texts from the label file in the chosen
// language, and undoes one after a confirmation against the simulated device (and writes
// nothing when declined or when the device holds something else).
#include "app/history.h"
#include "app/info.h"
#include "app/shell.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "device/accessors.h"
#include "link/link.h"
#include "tests/support/device_fixture.h"
#include "ui/runtime.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr int kModelVersionRead = 839, kModelVersionWrite = 0x20E4;

class History : public DeviceFixture {
protected:
    DeviceSetup setup() const override
    {
        DeviceSetup s;
        s.labelCount = 860;
        return s;
    }
    void registerArea() override { tvk_register_all(); }
    void resetArea() override { info_reset_for_tests(); }
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        qputenv("TVK_DATA_DIR", data.path().toUtf8());
        DeviceFixture::SetUp();
        if (HasFatalFailure())
            return;
        journal::start(); // as the program does at start (its registration runs once)
    }
    void TearDown() override
    {
        if (historyPanel) {
            DiscardPanel(historyPanel);
            historyPanel = 0;
        }
        journal::stop();
        qunsetenv("TVK_DATA_DIR");
        DeviceFixture::TearDown();
    }
    QByteArray regs(int start, int count) const
    {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b.append(char(sim->reg(start + i) >> 8)).append(char(sim->reg(start + i)));
        return b;
    }
    // Writes the analog input's block as a tool would (the history reads it first).
    void writeAnalogInput(const QByteArray &bytes)
    {
        ASSERT_EQ(TVK_new_Brix_Escribir_Rango(Puerto, Identidad, 106, 14,
                                              reinterpret_cast<const unsigned char *>(bytes.constData()),
                                              Telefono, TCP_Puerto, IP), 1);
    }
    QTableWidget *table() const
    {
        return qobject_cast<QTableWidget *>(CtrlWidget(historyPanel, "HISTORY_TABLE"));
    }
    QStringList firstColumn() const
    {
        QStringList out;
        for (int row = 0; row < table()->rowCount(); ++row)
            out << table()->item(row, 0)->text();
        return out;
    }
    void undoRow(int row)
    {
        table()->selectRow(row);
        qobject_cast<QPushButton *>(CtrlWidget(historyPanel, "HISTORY_UNDO"))->click();
    }
    QTemporaryDir data;
};

TEST_F(History, TheVersionScreenSaveIsOneRecordWithTheBytesItRead)
{
    const QByteArray block("1V.023-XXXXMDL001", 16);
    for (int i = 0; i < 16; i += 2)
        sim->setReg(kModelVersionRead + i / 2, quint16(quint8(block[i]) << 8 | quint8(block[i + 1])));
    TVK_cambiar_Version(origin, "PRINCIPAL_VERSION", EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_GT(panelVersion, 0);
    TVK_new_Timeloop_Version(panelVersion, "VERSION_TIMER", EVENT_TIMER_TICK, nullptr, 0, 0);
    const QString model = text(panelVersion, "VERSION_MODELO");
    const QString version = text(panelVersion, "VERSION_VERSION");
    ASSERT_FALSE(model.isEmpty());
    SetCtrlVal(panelVersion, "VERSION_VERSION", "1.04");
    sim->clearRequests();
    EXPECT_EQ(TVK_new_cambiar_Vers(panelVersion, "VERSION_GUARDAR", EVENT_COMMIT, nullptr, 0, 0), 0);
    ASSERT_EQ(requests().size(), 1u) << "the screen's read stands for the bytes before";
    EXPECT_EQ(requests()[0].start, kModelVersionWrite);

    const QList<journal::Record> all = journal::readAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].start, kModelVersionWrite);
    EXPECT_EQ(all[0].count, 8);
    EXPECT_EQ(all[0].readFrom(), kModelVersionRead);
    ASSERT_TRUE(all[0].before.has_value());
    EXPECT_EQ(all[0].before->toHex(), block.toHex());
    EXPECT_EQ(all[0].written.toHex(), requests()[0].data.toHex());
    // The device's texts as this connection read them, as the screen showed them.
    EXPECT_EQ(all[0].model, model);
    EXPECT_EQ(all[0].version, version);
    TVK_Terminar_Cambiar_Ver(panelVersion, "VERSION_CERRAR", EVENT_COMMIT, nullptr, 0, 0);
}

TEST_F(History, TheWindowListsNewestFirstInTheChosenLanguageAndUndoesAfterAConfirmation)
{
    const QByteArray original = regs(106, 14);
    QByteArray first = original, second = original;
    first[5] = char(first[5] ^ 0x11);
    second[5] = char(second[5] ^ 0x11);
    second[9] = char(second[9] ^ 0x22);
    writeAnalogInput(first);  // record 1
    writeAnalogInput(second); // record 2

    useLanguage(3);
    history_window_open(0, nullptr, nullptr, 0);
    ASSERT_GT(historyPanel, 0);
    EXPECT_EQ(GetPanelAttribute(historyPanel, ATTR_TITLE).toString(), "Deutsch:803 - TVK");
    EXPECT_EQ(table()->horizontalHeaderItem(5)->text(), "Deutsch:809");
    EXPECT_EQ(GetCtrlAttribute(historyPanel, "HISTORY_UNDO", ATTR_LABEL_TEXT).toString(), "Deutsch:810");
    EXPECT_EQ(firstColumn(), (QStringList{"2", "1"}));
    EXPECT_EQ(table()->item(0, 5)->text(), "Deutsch:813");

    // Declined: nothing is written.
    popups->answer = [](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        a.result = r.kind == ui::PopupKind::Confirm ? 0 : 1;
        return a;
    };
    sim->clearRequests();
    undoRow(0);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(regs(106, 14).toHex(), second.toHex());

    // Confirmed: the device gets back exactly what it held before record 2.
    popups->answer = nullptr;
    popups->seen.clear();
    sim->clearRequests();
    undoRow(0);
    EXPECT_EQ(regs(106, 14).toHex(), first.toHex());
    ASSERT_EQ(popups->seen.size(), 2);
    EXPECT_EQ(popups->seen[0].kind, ui::PopupKind::Confirm);
    EXPECT_EQ(popups->seen[0].title, "Deutsch:826");
    EXPECT_TRUE(popups->seen[0].text.startsWith("Deutsch:820")) << popups->seen[0].text.toStdString();
    EXPECT_EQ(popups->seen[1].text, "Deutsch:821");
    const std::vector<DeviceRequest> sent = requests();
    ASSERT_EQ(sent.size(), 2u) << "the check's read, then the write: no second read";
    EXPECT_EQ(sent[0].function, 3);
    EXPECT_EQ(sent[1].function, 16);
    EXPECT_EQ(sent[1].data.toHex(), first.toHex());
    ASSERT_EQ(firstColumn().size(), 3);
    EXPECT_TRUE(firstColumn()[0].startsWith("3 (")) << firstColumn()[0].toStdString();

    // Record 2 again: the device no longer holds what it wrote, nothing is written.
    popups->seen.clear();
    sim->clearRequests();
    undoRow(1);
    EXPECT_TRUE(writes().empty());
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_TRUE(popups->seen[0].text.startsWith("Deutsch:819")) << popups->seen[0].text.toStdString();
    EXPECT_EQ(regs(106, 14).toHex(), first.toHex());
}

} // namespace
