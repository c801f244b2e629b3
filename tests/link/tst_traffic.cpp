// The traffic monitor against the simulated device: one pair of rows per exchange with the
// frames as sent and received (passwords masked), the decoding, the result and its kind,
// counters by failure kind; and its window: pause, clear, save, and no listening once closed.
#include "tests/link/linkfixture.h"

#include "app/traffic_monitor.h"
#include "link/engine.h"
#include "link/link.h"
#include "link/observer.h"
#include "tests/support/fixtures.h"
#include "ui/runtime.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

using namespace linktest;
using sim::Fault;

namespace {

class Traffic : public LinkFixture, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        traffic_reset_for_tests();
        traffic_register();
        traffic_window_open(0, "", nullptr, 0);
        ASSERT_GT(trafficPanel, 0);
        open(GetParam());
    }
    void TearDown() override
    {
        traffic_reset_for_tests();
        LinkFixture::TearDown();
    }
    bool serial() const { return GetParam() == Path::Serial; }
    QStringList lastReply() const { return traffic_row(traffic_exchanges() * 2 - 1); }
    QStringList lastRequest() const { return traffic_row(traffic_exchanges() * 2 - 2); }
};

struct TrafficCase {
    const char *what;
    Fault fault;
    int param;
    bool persistent;
    int serialResult, mbapResult, rtuTcpResult; // 0: case not for that path
    TrafficKind kind;
    const char *decoding; // of the reply row
};

TEST_P(Traffic, RowsAndCountersForEveryOutcome)
{
    const TrafficCase cases[] = {
        {"good", Fault::None, 0, false, 1, 1, 1, TrafficKind::Ok, "2 register(s) read"},
        {"exception", Fault::Exception, 2, false, -3, -3, -3, TrafficKind::Exception,
         "exception 2: illegal data address"},
        {"bad CRC", Fault::BadCrc, 0, false, -2, 0, -2, TrafficKind::BadReply,
         "damaged reply (CRC, length or not matching the request)"},
        {"wrong function", Fault::WrongFunction, 0, false, -2, -2, -2, TrafficKind::BadReply,
         "damaged reply (CRC, length or not matching the request)"},
        // Serial: the wrong-function reply before was read by the length its function gives
        // (8 of its 9 bytes); its last byte waited in the input and was dropped.
        {"silence", Fault::Silence, 0, true, -1, -4, -4,
         serial() ? TrafficKind::NoReply : TrafficKind::Timeout,
         serial() ? "nothing came; 1 byte(s) of an earlier reply dropped" : "nothing came"},
        {"closed", Fault::Close, 0, false, 0, -5, -5, TrafficKind::Closed, "nothing came"},
    };
    int expectedExchanges = 0;
    int failures[6] = {};
    for (const TrafficCase &c : cases) {
        SCOPED_TRACE(c.what);
        const int want = GetParam() == Path::Serial ? c.serialResult
                         : GetParam() == Path::Mbap ? c.mbapResult : c.rtuTcpResult;
        if (!want)
            continue;
        sim->setFault(c.fault, c.param, c.persistent);
        EXPECT_EQ(rawRead(6, 2), want);
        sim->setFault(Fault::None);
        ++expectedExchanges;
        if (c.kind != TrafficKind::Ok)
            ++failures[int(c.kind)];
        ASSERT_EQ(traffic_exchanges(), expectedExchanges);

        const QStringList q = lastRequest(), r = lastReply();
        ASSERT_EQ(q.size(), 6);
        ASSERT_EQ(r.size(), 6);
        EXPECT_TRUE(q[0].contains(QRegularExpression(R"(^\d\d:\d\d:\d\d\.\d\d\d$)"))) << q[0].toStdString();
        EXPECT_EQ(q[1], "->");
        // The frame as it went out: MBAP header (transaction id, protocol, length 6) or CRC.
        const QString pdu = "01 03 00 06 00 02";
        if (GetParam() == Path::Mbap)
            EXPECT_TRUE(q[2].endsWith("00 00 00 06 " + pdu)) << q[2].toStdString();
        else
            EXPECT_EQ(q[2], pdu + " 24 0a");
        EXPECT_EQ(q[3], "slave 1, read (3), start 6, count 2");
        EXPECT_EQ(r[1], "<-");
        EXPECT_EQ(r[3], c.decoding);
        EXPECT_FALSE(r[4].isEmpty()); // round trip
        EXPECT_EQ(traffic_kind(want), c.kind);
        EXPECT_EQ(r[5].startsWith(QString::number(want)), true) << r[5].toStdString();
        EXPECT_EQ(traffic_row_failed(expectedExchanges * 2 - 1), want != 1);
        if (want == 1 || want == -3 || want == -2)
            EXPECT_FALSE(r[2].isEmpty());
        else
            EXPECT_TRUE(r[2].isEmpty()) << r[2].toStdString();
        if (want == -3) {
            const QString head = GetParam() == Path::Mbap ? "00 00 00 03 01 83 02" : "01 83 02";
            EXPECT_TRUE(r[2].contains(head)) << r[2].toStdString();
        }
    }
    const TrafficCounters &c = traffic_counters();
    EXPECT_EQ(c.exchanges, expectedExchanges);
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(c.failures[k], failures[k]) << k;
    EXPECT_EQ(c.roundTrips, expectedExchanges);
    EXPECT_GT(c.meanRoundTripMs(), 0.0);
    // Serial: a silent device costs three attempts, all counted in one exchange.
    const QString text = traffic_counters_text();
    EXPECT_TRUE(text.startsWith(QString("Exchanges: %1").arg(expectedExchanges))) << text.toStdString();
}

TEST_P(Traffic, PasswordsAreMaskedBothWays)
{
    ASSERT_EQ(rawWrite(802, QByteArray::fromHex("04d2")), 1);
    ASSERT_EQ(rawRead(802, 2), 1);
    const QString write = traffic_row(0)[2], read = traffic_row(3)[2];
    EXPECT_TRUE(write.contains("01 10 03 22 00 01 02 ** **")) << write.toStdString();
    EXPECT_TRUE(read.contains("01 03 04 ** ** ** **")) << read.toStdString();
    const QByteArray all = traffic_text(false) + traffic_text(true);
    EXPECT_FALSE(all.contains("04 d2")) << all.constData();
    EXPECT_FALSE(all.contains("16 2e")) << all.constData();
}

TEST_P(Traffic, WindowPausesClearsSavesAndStopsListeningWhenClosed)
{
    auto *view = qobject_cast<QTableView *>(CtrlWidget(trafficPanel, "TRAFFIC_TABLE"));
    ASSERT_TRUE(view);
    ASSERT_EQ(rawRead(6, 2), 1);
    sim->setFault(Fault::Exception, 3);
    ASSERT_EQ(rawRead(6, 2), -3);
    ASSERT_EQ(view->model()->rowCount(), 4);
    EXPECT_TRUE(view->model()->index(3, 0).data(Qt::BackgroundRole).isValid()); // failed
    EXPECT_FALSE(view->model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), "Frame");
    EXPECT_TRUE(GetCtrlVal(trafficPanel, "TRAFFIC_COUNTERS").toString().startsWith("Exchanges: 2"));

    // Pause: no rows, the counters run on; resume.
    SetCtrlVal(trafficPanel, "TRAFFIC_PAUSE", 1);
    traffic_window_pause(trafficPanel, "TRAFFIC_PAUSE", EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(view->model()->rowCount(), 4);
    EXPECT_EQ(traffic_counters().exchanges, 3);
    SetCtrlVal(trafficPanel, "TRAFFIC_PAUSE", 0);
    traffic_window_pause(trafficPanel, "TRAFFIC_PAUSE", EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(view->model()->rowCount(), 6);

    // Save as CSV and as text through the file chooser.
    QTemporaryDir dir;
    for (const char *name : {"t.csv", "t.txt"}) {
        const QString path = dir.filePath(name);
        popups->answer = [path](const ui::PopupRequest &r) {
            ui::PopupAnswer a;
            if (r.kind == ui::PopupKind::FileSelect) {
                a.result = 2;
                a.text = path;
            }
            return a;
        };
        traffic_window_save(trafficPanel, "TRAFFIC_SAVE", EVENT_COMMIT, nullptr, 0, 0);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QList<QByteArray> lines = f.readAll().split('\n');
        if (QByteArray(name).endsWith("csv")) {
            EXPECT_EQ(lines[0], "time,direction,frame,decoding,round_trip_ms,result");
            EXPECT_TRUE(lines[4].contains("\"exception 3: illegal data value\"")) << lines[4].constData();
            EXPECT_EQ(lines.size(), 1 + 6 + 1 + 1);
        } else {
            EXPECT_TRUE(lines[3].contains("exception 3: illegal data value")) << lines[3].constData();
            EXPECT_EQ(lines.size(), 6 + 1 + 1);
        }
    }
    // A place that cannot be written: a clear message.
    popups->answer = [&dir](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        if (r.kind == ui::PopupKind::FileSelect) {
            a.result = 2;
            a.text = dir.filePath("missing/folder/t.txt");
        }
        return a;
    };
    popups->seen.clear();
    traffic_window_save(trafficPanel, "TRAFFIC_SAVE", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(popups->texts().join('\n').contains("The file could not be written"));

    traffic_window_clear(trafficPanel, "TRAFFIC_CLEAR", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(traffic_counters().exchanges, 4);

    // Closed: the link has nobody to tell, nothing more is recorded.
    traffic_window_close(trafficPanel, "TRAFFIC_CLOSE", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(trafficPanel, 0);
    EXPECT_EQ(link_exchange_observer, nullptr);
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(traffic_counters().exchanges, 4);
    // Reopened, the link opening again starts the counters afresh.
    traffic_window_open(0, "", nullptr, 0);
    close();
    open(GetParam());
    EXPECT_EQ(traffic_counters().exchanges, 0);
    ASSERT_EQ(rawRead(6, 2), 1);
    EXPECT_EQ(traffic_counters().exchanges, 1);
}

// A frame wider than its column is cut with "…" in the table; selecting its row (by keyboard
// or mouse) shows the whole request and reply, frames and decodings, in the detail pane.
TEST_P(Traffic, DetailPaneShowsTheSelectedExchangeWhole)
{
    auto *view = qobject_cast<QTableView *>(CtrlWidget(trafficPanel, "TRAFFIC_TABLE"));
    ASSERT_TRUE(view);
    ASSERT_EQ(rawRead(6, 60), 1); // a 120-byte reply: far wider than its column
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_TRUE(traffic_detail_text().isEmpty());
    const QStringList request = traffic_row(0), reply = traffic_row(1);
    ASSERT_GT(view->fontMetrics().horizontalAdvance(reply[2]), view->columnWidth(2));

    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 0));
    const QString detail = traffic_detail_text();
    for (const QString &whole : {request[2], request[3], reply[2], reply[3], reply[5]})
        EXPECT_TRUE(detail.contains(whole)) << qPrintable(whole) << "\n" << qPrintable(detail);
    // Either row of the exchange shows the same pair.
    view->setCurrentIndex(view->model()->index(0, 2));
    EXPECT_EQ(traffic_detail_text(), detail);

    traffic_window_clear(trafficPanel, "TRAFFIC_CLEAR", EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(traffic_detail_text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Paths, Traffic, ::testing::Values(Path::Serial, Path::Mbap, Path::RtuTcp),
                         [](const auto &info) { return pathName(info.param); });

// The ring keeps the newest exchanges only.
TEST(TrafficRing, KeepsTheLastFiveThousand)
{
    traffic_reset_for_tests();
    LinkExchange e;
    e.result = 1;
    for (int i = 0; i < kTrafficRing + 3; ++i) {
        e.start = i;
        traffic_record(e);
    }
    EXPECT_EQ(traffic_exchanges(), kTrafficRing);
    EXPECT_TRUE(traffic_row(0)[3].endsWith("start 3, count 0")) << traffic_row(0)[3].toStdString();
    EXPECT_EQ(traffic_counters().exchanges, kTrafficRing + 3);
    traffic_reset_for_tests();
}

} // namespace
