#pragma once
// The benchmarks' device: tvk-sim beside the benchmark, speaking Modbus TCP on a free
// loopback port that it picks itself and prints.
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

// Starts the device; the port it listens on, or 0 (with a line on stderr) when it did not start.
inline quint16 startBenchSimulator(QProcess &device)
{
    const QString bin = QCoreApplication::applicationDirPath();
    device.start(bin + "/tvk-sim", {"--tcp", "127.0.0.1:0", "--framing", "mbap"});
    if (!device.waitForStarted(5000) || !device.waitForReadyRead(5000)) {
        std::fprintf(stderr, "tvk-sim did not start from %s\n", qPrintable(bin));
        return 0;
    }
    return quint16(device.readLine().trimmed().toUInt());
}
