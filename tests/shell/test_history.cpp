// The change history in the program: the version screen's save is one record of the
// model/version block with the bytes the screen read before it; the File → Change history
// window lists the records newest first with its texts from the label file in the chosen
// language, and undoes one after a confirmation against the simulated device (and writes
// nothing when declined or when the device holds something else).
#include "app/history.h"
#include "app/info.h"
#include "screens/kit/device_screen.h"
#include "app/shell.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "device/accessors.h"
#include "link/link.h"
#include "tests/support/device_fixture.h"
#include "ui/runtime.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QTimeZone>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include "tests/support/shipped_labels.h"
#include "tests/support/system.h"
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
    // Writes the analog input's block as a tool would (the history reads it first).
    void writeAnalogInput(const QByteArray &bytes)
    {
        ASSERT_EQ(TVK_new_Brix_Escribir_Rango(Puerto, Identidad, 106, 14,
                                              reinterpret_cast<const unsigned char *>(bytes.constData()),
                                              Telefono, TCP_Puerto, IP), 1);
    }
    QTableView *table() const
    {
        return qobject_cast<QTableView *>(CtrlWidget(historyPanel, "HISTORY_TABLE"));
    }
    QString cell(int row, int column) const
    {
        return table()->model()->index(row, column).data().toString();
    }
    QStringList firstColumn() const
    {
        QStringList out;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            out << cell(row, 0);
        return out;
    }
    // A record of the analog input's first register as a line of the history file.
    static QByteArray line(qint64 id, const char *before, const char *written,
                           journal::Outcome outcome = journal::Outcome::Taken)
    {
        journal::Record r;
        r.id = id;
        r.time = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc()).addSecs(id);
        r.port = Puerto;
        r.address = Identidad;
        r.ip = QString::fromLatin1(IP);
        r.tcpPort = TCP_Puerto;
        r.model = "TVK-A1";
        r.version = "V2.07";
        r.start = 106;
        r.count = 1;
        r.before = QByteArray::fromHex(before);
        r.written = QByteArray::fromHex(written);
        r.outcome = outcome;
        r.exceptionCode = outcome == journal::Outcome::Refused ? 4 : -1;
        return QJsonDocument(journal::toJson(r)).toJson(QJsonDocument::Compact) + '\n';
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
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
    setBytes(kModelVersionRead, block);
    TVK_cambiar_Version(origin, "PRINCIPAL_VERSION", EVENT_COMMIT, nullptr, 0, 0);
    const int screen = kit::DeviceScreen::openPanel(PANEL_VERSION);
    ASSERT_GT(screen, 0);
    TVK_new_Timeloop_Version(screen, "VERSION_TIMER", EVENT_TIMER_TICK, nullptr, 0, 0);
    const QString model = text(screen, "VERSION_MODELO");
    const QString version = text(screen, "VERSION_VERSION");
    ASSERT_FALSE(model.isEmpty());
    SetCtrlVal(screen, "VERSION_VERSION", "1.04");
    sim->clearRequests();
    EXPECT_EQ(TVK_new_cambiar_Vers(screen, "VERSION_GUARDAR", EVENT_COMMIT, nullptr, 0, 0), 0);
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
    TVK_Terminar_Cambiar_Ver(screen, "VERSION_CERRAR", EVENT_COMMIT, nullptr, 0, 0);
}

TEST_F(History, TheWindowListsNewestFirstInTheChosenLanguageAndUndoesAfterAConfirmation)
{
    const QByteArray original = regBytes(106, 14);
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
    EXPECT_EQ(table()->model()->headerData(5, Qt::Horizontal).toString(), "Deutsch:809");
    EXPECT_EQ(GetCtrlAttribute(historyPanel, "HISTORY_UNDO", ATTR_LABEL_TEXT).toString(), "Deutsch:810");
    EXPECT_EQ(firstColumn(), (QStringList{"2", "1"}));
    EXPECT_EQ(cell(0, 5), "Deutsch:813");

    // Declined: nothing is written.
    popups->answer = [](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        a.result = r.kind == ui::PopupKind::Confirm ? 0 : 1;
        return a;
    };
    sim->clearRequests();
    undoRow(0);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(regBytes(106, 14).toHex(), second.toHex());

    // Confirmed: the device gets back exactly what it held before record 2.
    popups->answer = nullptr;
    popups->seen.clear();
    sim->clearRequests();
    undoRow(0);
    EXPECT_EQ(regBytes(106, 14).toHex(), first.toHex());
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
    EXPECT_EQ(regBytes(106, 14).toHex(), first.toHex());

    // The title bar's close closes the window as its Close button does.
    const int panel = historyPanel;
    QWidget *window = PanelWidget(panel);
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_EQ(historyPanel, 0);
    EXPECT_FALSE(PanelExists(panel));
}

// A full history (two files, thousands of records) opens with the newest records and reads
// the older ones while it is up, with only the rows on the screen decoded and fitted; every other row keeps the default height, and an accessibility client
// reads any cell of the table.
TEST_F(History, AFullHistoryFitsOnlyTheRowsShownAndAnyCellCanBeReadByAnAccessibilityClient)
{
    constexpr int kEach = 3500;
    QByteArray older, newer;
    for (int i = 1; i <= 2 * kEach; ++i)
        (i <= kEach ? older : newer) += line(i, "0001", i % 2 ? "0002" : "0003");
    writeFile(journal::rotatedFilePath(), older);
    writeFile(journal::filePath(), newer);

    history_window_open(0, nullptr, nullptr, 0);
    ASSERT_GT(historyPanel, 0);
    QTableView *view = table();
    // The newest records at once, the older ones read while the window is up.
    ASSERT_GT(view->model()->rowCount(), 0);
    EXPECT_EQ(cell(0, 0), QString::number(2 * kEach));
    ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount() == 2 * kEach; }, 10000))
        << view->model()->rowCount();
    EXPECT_EQ(cell(0, 0), QString::number(2 * kEach));
    EXPECT_EQ(cell(2 * kEach - 1, 0), "1");
    // The rows on the screen are fitted to their texts, two lines high (once the window has
    // laid out); the others keep the default height of one line.
    const int oneLine = view->verticalHeader()->defaultSectionSize();
    ASSERT_TRUE(waitUntil([&] { return view->rowHeight(0) > oneLine; }, 5000));
    EXPECT_EQ(view->rowHeight(2 * kEach - 1), oneLine);
    // Scrolled to the end: the rows shown there are fitted in turn.
    view->scrollToBottom();
    ASSERT_TRUE(waitUntil([&] { return view->rowHeight(2 * kEach - 1) > oneLine; }, 5000));
    EXPECT_EQ(view->rowHeight(kEach), oneLine);

    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(access, nullptr);
    QAccessibleTableInterface *grid = access->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 2 * kEach);
    EXPECT_EQ(grid->columnCount(), 6);
    QAccessibleInterface *far = grid->cellAt(kEach + 17, 0);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->text(QAccessible::Name), QString::number(kEach - 17));
    QAccessibleInterface *changes = grid->cellAt(kEach + 17, 4);
    ASSERT_NE(changes, nullptr);
    EXPECT_FALSE(changes->text(QAccessible::Name).isEmpty());
}

// The Outcome column shows its longest text whole in every language, within the window.
TEST_F(History, TheOutcomeColumnIsWholeInEveryLanguage)
{
    writeFile(journal::filePath(), line(1, "0001", "0002", journal::Outcome::Refused)
                                       + line(2, "0001", "0002", journal::Outcome::NoReply)
                                       + line(3, "0001", "0002"));
    for (const char *language : {"Español", "English", "Deutsch", "Português", "Italiano"}) {
        SCOPED_TRACE(language);
        testsupport::useShippedLanguage(QString::fromUtf8(language));
        if (historyPanel) {
            DiscardPanel(historyPanel);
            historyPanel = 0;
        }
        history_window_open(0, nullptr, nullptr, 0);
        ASSERT_GT(historyPanel, 0);
        QTableView *view = table();
        ASSERT_EQ(view->model()->rowCount(), 3);
        QHeaderView *header = view->horizontalHeader();
        const QFontMetrics fm(view->font());
        for (int row = 0; row < 3; ++row) {
            const QString outcome = cell(row, 5);
            EXPECT_GT(header->sectionSize(5), fm.horizontalAdvance(outcome)) << outcome.toStdString();
        }
        EXPECT_GT(header->sectionSize(5),
                  QFontMetrics(header->font()).horizontalAdvance(view->model()->headerData(5, Qt::Horizontal).toString()));
        EXPECT_LE(header->sectionViewportPosition(5) + header->sectionSize(5), view->viewport()->width());
    }
}

// An id more than one record carries names no single change: the window refuses it and
// writes nothing; a history file that is not a regular file is said in the window, not
// waited on.
TEST_F(History, AnIdOfSeveralRecordsIsNotUndoneAndAFileOfTheWrongKindIsSaid)
{
    sim->setReg(106, 0x0303);
    writeFile(journal::rotatedFilePath(), line(1, "0000", "0101") + line(2, "0101", "0303"));
    writeFile(journal::filePath(), line(2, "0000", "0303"));
    history_window_open(0, nullptr, nullptr, 0);
    ASSERT_GT(historyPanel, 0);
    ASSERT_EQ(firstColumn(), (QStringList{"2", "2", "1"}));
    sim->clearRequests();
    undoRow(0);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(sim->reg(106), 0x0303);
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_EQ(popups->seen[0].text, L(818) + "\n" + L(854));

    DiscardPanel(historyPanel);
    historyPanel = 0;
    ASSERT_TRUE(QFile::remove(journal::filePath()));
    if (!testsupport::makeFifo(journal::filePath()))
        GTEST_SKIP() << "no FIFO on this system";
    history_window_open(0, nullptr, nullptr, 0);
    ASSERT_GT(historyPanel, 0);
    EXPECT_EQ(firstColumn(), (QStringList{"2", "1"})) << "the rotated file is still read";
    auto *problem = qobject_cast<QLabel *>(CtrlWidget(historyPanel, "HISTORY_PROBLEM"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(L(851))) << problem->text().toStdString();
}

} // namespace
