/*
 * Implements the Simulator front end. Calls that touch sockets, ports or ptys run on the worker
 * thread through onWorker, and the caller waits for their result. Fault settings, the request log
 * and the count are read and written under Core's mutex. Register access goes straight to the
 * device and marks the image as changed. The constructor moves the server to the worker thread
 * before starting it, and the destructor closes everything on that thread before it stops it.
 */
#include "sim/sim.h"

#include "sim/dispatcher.h"
#include "sim/server.h"
#include "link/tcp_framing.h"

#include <QCoreApplication>
#include <QThread>
#include <cstring>

namespace sim {

Framing defaultFramingForPort(quint16 port)
{
    return tcpPortSpeaksModbusTcp(port) ? Framing::Mbap : Framing::Rtu;
}

namespace {
// Runs f on the worker thread and waits for it (directly when already there).
void onWorker(QObject *worker, const std::function<void()> &f)
{
    // A blocking queued call to the caller's own thread would deadlock, so a call made from the
    // worker thread runs f directly.
    if (QThread::currentThread() == worker->thread())
        f();
    else
        QMetaObject::invokeMethod(worker, f, Qt::BlockingQueuedConnection);
}
} // namespace

Simulator::Simulator(const Options &o)
    : m_core(std::make_shared<Core>(o)), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("tvk-sim"));
    // Qt accepts a thread's event dispatcher only before the thread starts, so this must come
    // before start().
    m_thread->setEventDispatcher(new PollDispatcher);
    m_server = new Server(m_core);
    m_server->moveToThread(m_thread.get());
    m_thread->start();
}

Simulator::~Simulator()
{
    // The servers are closed on their own thread while it still runs, because their objects belong
    // to it.
    onWorker(m_server, [this] { m_server->closeAll(); });
    m_thread->quit();
    m_thread->wait();
    delete m_server; // its thread has ended: nothing of it runs any more
    // Saving comes after the thread has ended, so no request can change the device while the image
    // is written.
    m_core->saveAtExit();
}

quint16 Simulator::listenTcp(Framing f, const QString &host, quint16 port)
{
    quint16 bound = 0;
    onWorker(m_server, [&] { bound = m_server->listenTcp(f, host, port); });
    return bound;
}

QString Simulator::openPty(int baud, int format)
{
    QString path;
    onWorker(m_server, [&] { path = m_server->openPty(baud, format); });
    return path;
}

bool Simulator::openSerial(const QString &device, int baud, int format)
{
    bool ok = false;
    onWorker(m_server, [&] { ok = m_server->openSerial(device, baud, format); });
    return ok;
}

void Simulator::close()
{
    onWorker(m_server, [this] { m_server->closeAll(); });
}

void Simulator::setFault(Fault f, int param, bool persistent)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->fault = f;
    m_core->faultParam = param;
    m_core->faultPersistent = persistent;
    // Clearing the skip makes the fault apply to the very next request, even if an earlier
    // setFaultAfter is still counting down.
    m_core->faultSkip = 0;
}

void Simulator::setFaultAfter(int served, Fault f, int param, bool persistent)
{
    QMutexLocker lock(&m_core->mutex);
    m_core->fault = f;
    m_core->faultParam = param;
    m_core->faultPersistent = persistent;
    // A negative count is treated as 0, which makes the fault apply at once.
    m_core->faultSkip = served < 0 ? 0 : served;
}

void Simulator::setMoving(bool on) { m_core->device.setMoving(on); }

quint16 Simulator::reg(int addr) const { return m_core->device.reg(addr); }
void Simulator::setReg(int addr, quint16 v)
{
    m_core->device.setReg(addr, v);
    m_core->imageChanged = true;
}

float Simulator::f32(int addr) const
{
    const quint32 u = m_core->device.pair(addr);
    float v;
    // The pair holds the high word first: 1.0f (0x3F800000) is stored as 0x3F80 at addr and 0x0000
    // at addr+1.
    std::memcpy(&v, &u, 4);
    return v;
}

void Simulator::setF32(int addr, float v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    m_core->device.setPair(addr, quint16(u >> 16), quint16(u));
    m_core->imageChanged = true;
}

qint32 Simulator::s32(int addr) const { return qint32(m_core->device.pair(addr)); }

void Simulator::setS32(int addr, qint32 v)
{
    // The value is split as in setF32: -1 is stored as 0xFFFF in both registers.
    m_core->device.setPair(addr, quint16(quint32(v) >> 16), quint16(quint32(v)));
    m_core->imageChanged = true;
}

quint16 Simulator::password(int which) const { return m_core->device.password(which); }
bool Simulator::unlocked(int which) const { return m_core->device.unlocked(which); }
void Simulator::lockAll() { m_core->device.lockAll(); }
quint8 Simulator::address() const { return m_core->device.address(); }

int Simulator::requestCount() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->count;
}

QList<QByteArray> Simulator::requests() const
{
    QMutexLocker lock(&m_core->mutex);
    return m_core->log.list();
}

void Simulator::clearRequests()
{
    QMutexLocker lock(&m_core->mutex);
    m_core->log.clear();
    m_core->count = 0;
}

bool Simulator::saveImage(const QString &path) const { return m_core->device.saveImage(path); }
bool Simulator::loadImage(const QString &path)
{
    const bool loaded = m_core->device.loadImage(path);
    // A loaded image differs from the file at Options::imagePath, so the flag makes saveAtExit
    // write it out.
    if (loaded)
        m_core->imageChanged = true;
    return loaded;
}

QString Simulator::imageRefused() const { return m_core->imageRefused; }

} // namespace sim
