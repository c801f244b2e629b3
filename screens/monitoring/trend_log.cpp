// The trend window's CSV log: the ticked values of each pass, a failed read as an empty cell.
#include "screens/monitoring/trend_window.h"

#include "screens/monitoring/internal.h"

#include "device/accessors.h"
#include "device/report.h"
#include "trend/csv_log.h"
#include "ui/runtime.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

namespace mon {

// Stops any running log first, so its file is closed and the button and status are reset while
// those child widgets still exist.
TrendWindow::~TrendWindow() { stopLog(); }

// Defined here, where CsvLog is a complete type; the header only declares it, so the unique_ptr
// member cannot delete it there.
void TrendWindow::LogDeleter::operator()(trend::CsvLog *log) const { delete log; }

// Builds one row from the full readings by taking only the logged columns in their order; for
// example m_logged {2, 5} gives the cells readings[2] and readings[5], and value() yields nullopt,
// an empty cell, for a missing reading.
void TrendWindow::writeLogRow(trend::Millis time, const Readings &readings)
{
    QList<std::optional<double>> row;
    row.reserve(m_logged.size());
    for (int i : std::as_const(m_logged))
        row.append(readings.value(i));
    QString why;
    if (m_log->append(QDateTime::fromMSecsSinceEpoch(time), row, &why)) {
        ++m_rows;
        setStatus(QStringLiteral("%1\n%2").arg(kit::text(887, "Logging to %1").arg(m_log->path()),
                                               kit::text(894, "Rows logged: %1").arg(m_rows)));
        return;
    }
    // The log stops at the first row it could not write: no row is silently missing.
    const QString path = m_log->path();
    // The path is copied above because stopLog resets m_log.
    stopLog();
    const QString text = kit::text(888, "The log was stopped: %1").arg(why);
    setStatus(text);
    WarningPopup(kit::text(885, "Log to file..."), QStringLiteral("%1\n%2").arg(path, text));
}

QString TrendWindow::deviceComment() const
{
    // Zeroed, and model and version stay "?" unless the device read returns 1.
    unsigned char block[16] = {};
    QString model = QStringLiteral("?"), version = QStringLiteral("?");
    if (TVK_new_Brix_Leer_Modelo_Version(Puerto, Identidad, block, DEVICE_LINK) == 1)
        devicereport::modelVersion(block, &model, &version);
    // Parts apart by semicolons, not commas, so that the line stays one plain cell that
    // begins with "# " (a cell with a comma would be quoted).
    QString link = devicereport::linkText();
    // Each ", " becomes "; ".
    link.replace(QLatin1String(", "), QLatin1String("; "));
    return QStringLiteral("%1 %2 %3; %4; %5 %6")
        .arg(kit::text(895, "Device"), model, version, link, kit::text(896, "Address"))
        .arg(Identidad);
}

bool TrendWindow::startLog(const QString &path, QString *why)
{
    stopLog();
    // The columns are fixed here: ticking or unticking later changes the chart but not this log's
    // columns.
    const QList<int> columns = ticked();
    QList<trend::Column> header;
    for (int i : columns)
        header.append({m_values[i].name, m_values[i].unit});
    std::unique_ptr<trend::CsvLog, LogDeleter> log(new trend::CsvLog);
    // On failure the new log is deleted by its unique_ptr, and m_log stays null since stopLog
    // already ran.
    if (!log->open(path, deviceComment(), header, why))
        return false;
    m_log = std::move(log);
    m_logged = columns;
    m_rows = 0;
    m_logButton->setText(kit::text(886, "Stop logging"));
    setStatus(kit::text(887, "Logging to %1").arg(path));
    return true;
}

void TrendWindow::stopLog()
{
    if (!m_log)
        return;
    m_log->close();
    m_log.reset();
    m_logged.clear();
    m_logButton->setText(kit::text(885, "Log to file..."));
    setStatus({});
}

bool TrendWindow::isLogging() const { return m_log != nullptr; }

QString TrendWindow::statusText() const { return m_status->text(); }

void TrendWindow::setStatus(const QString &text) { m_status->setText(text); }

void TrendWindow::logClicked()
{
    if (m_log) {
        stopLog();
        return;
    }
    if (ticked().isEmpty()) {
        setStatus(kit::text(891, "Tick the values to log first."));
        return;
    }
    QString path;
    // A result of zero or less (nothing chosen) leaves the window as it was.
    if (FileSelectPopupEx({}, QStringLiteral("*.csv"), {}, kit::text(885, "Log to file..."), true,
                          &path) <= 0)
        return;
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        path += QLatin1String(".csv");
    QString why;
    if (!startLog(path, &why)) {
        const QString text = kit::text(889, "The log could not be opened: %1").arg(why);
        setStatus(text);
        WarningPopup(kit::text(885, "Log to file..."), QStringLiteral("%1\n%2").arg(path, text));
    }
}

} // namespace mon
