/*
 * Drives the customer display over a serial port that the object owns. init opens the port
 * write-only as 8N1 at the given baud. send writes the bytes and waits for them to leave, and each
 * of the counter's sequences is built from separate sends. A device name comes from a process-wide
 * override table, then from the environment, then from the platform default.
 */
#include "platform/poledisplay.h"

#include <QHash>
#include <QMutex>
#include <QSerialPort>
#include <QThread>

namespace {

QMutex overridesLock;
QHash<int, QString> &overrides()
{
    static QHash<int, QString> map;
    return map;
}

const char kEsc = 0x1b;

}  // namespace

PoleDisplay::PoleDisplay() = default;
PoleDisplay::~PoleDisplay() = default;

// Example: port 2 with no override and no PHARMACY_COM2 gives COM2 on Windows and /dev/ttyS1
// elsewhere.
QString PoleDisplay::devicePath(int port)
{
    {
        // The override table is shared by all displays and guarded by one mutex.
        QMutexLocker lock(&overridesLock);
        const auto it = overrides().constFind(port);
        if (it != overrides().constEnd())
            return *it;
    }
    const QByteArray env = qgetenv(QStringLiteral("PHARMACY_COM%1").arg(port).toLatin1().constData());
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

void PoleDisplay::setDevicePath(int port, const QString &path)
{
    QMutexLocker lock(&overridesLock);
    if (path.isEmpty())
        overrides().remove(port);
    else
        overrides().insert(port, path);
}

void PoleDisplay::init(int port, int baud)
{
    // Each init drops the old port first, so a port below 1 or a failed open leaves the display
    // closed, and later sends do nothing.
    reset();
    if (port < 1)
        return;
    auto sp = std::make_unique<QSerialPort>();
    sp->setPortName(devicePath(port));
    if (!sp->open(QIODevice::WriteOnly))
        return;
    sp->setBaudRate(baud);
    sp->setDataBits(QSerialPort::Data8);
    sp->setParity(QSerialPort::NoParity);
    sp->setStopBits(QSerialPort::OneStop);
    sp->setFlowControl(QSerialPort::NoFlowControl);
    m_port = std::move(sp);
}

void PoleDisplay::send(const QByteArray &bytes)
{
    if (!m_port || bytes.isEmpty())
        return;
    if (m_port->write(bytes) < 0)
        return;
    // The counter has no event loop turn between a send and the next one.
    m_port->flush();
    // Waits at most 100 ms for bytes that are still queued.
    if (m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(100);
}

void PoleDisplay::reset()
{
    if (m_port) {
        m_port->close();
        m_port.reset();
    }
}

bool PoleDisplay::isOpen() const
{
    return m_port && m_port->isOpen();
}

void PoleDisplay::showAmount(char stage, const QString &amountText)
{
    send(QByteArray() + kEsc + 's' + stage);
    send(QByteArray() + kEsc + "QA" + amountText.toLatin1() + '\r');
}

void PoleDisplay::clearToZero()
{
    send(QByteArray(1, '\x0c'));
    send(QByteArray() + kEsc + "QA0.00\r");
}

void PoleDisplay::shutdown()
{
    send(QByteArray(1, '\x0c'));
    reset();
}

void PoleDisplay::selfTest(int port)
{
    init(port, 2400);
    QThread::msleep(500);
    send(QByteArray() + kEsc + "QA88888888\r");
}
