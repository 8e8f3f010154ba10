/*
 * Maps the port names LPT1 to LPT3 to device files and writes raw bytes to them. devicePath
 * normalises the name, then looks up a mutex-guarded override table, then a PHARMACY_LPTn
 * variable, then the platform default. write opens the device anew on each call. printFile turns a
 * text file into CR LF lines before writing it.
 */
#include "platform/printerport.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace printerport {

namespace {

QMutex overridesLock;
QHash<QString, QString> &overrides()
{
    static QHash<QString, QString> map;
    return map;
}

int portNumber(const QString &port)
{
    // Case and surrounding spaces are ignored: " lpt2 " gives 2, while LPT4, LPT10 and COM1 give
    // 0.
    const QString p = port.trimmed().toUpper();
    if (p.size() == 4 && p.startsWith(QStringLiteral("LPT")) && p[3] >= u'1' && p[3] <= u'3')
        return p[3].unicode() - '0';
    return 0;
}

}  // namespace

QString devicePath(const QString &port)
{
    const int n = portNumber(port);
    if (n == 0)
        return QString();
    // The normalised key makes lpt1 and LPT1 share one override and one variable.
    const QString key = QStringLiteral("LPT%1").arg(n);
    {
        QMutexLocker lock(&overridesLock);
        const auto it = overrides().constFind(key);
        if (it != overrides().constEnd())
            return *it;
    }
    const QByteArray env = qgetenv(QStringLiteral("PHARMACY_%1").arg(key).toLatin1().constData());
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
#ifdef Q_OS_WIN
    return key + QLatin1Char(':');
#else
    // Linux numbers from zero, so LPT3 is /dev/lp2.
    return QStringLiteral("/dev/lp%1").arg(n - 1);
#endif
}

void setDevicePath(const QString &port, const QString &path)
{
    const int n = portNumber(port);
    if (n == 0)
        return;
    QMutexLocker lock(&overridesLock);
    const QString key = QStringLiteral("LPT%1").arg(n);
    if (path.isEmpty())
        overrides().remove(key);
    else
        overrides().insert(key, path);
}

bool write(const QString &port, const QByteArray &bytes)
{
    const QString path = devicePath(port);
    if (path.isEmpty())
        return false;
    QFile dev(path);
    // ExistingOnly: a port that is not there must not turn into a new file.
    if (!dev.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        // A device may take fewer bytes than offered; the loop resumes at the first unsent byte
        // until all are written.
        const qint64 n = dev.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

PrintResult printFile(const QString &port, const QString &filePath)
{
    QFile in(filePath);
    if (!in.open(QIODevice::ReadOnly))
        return PrintResult::NoFile;
    QByteArray out;
    const QByteArray content = in.readAll();
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        // A last line without a newline still gets CR LF, and a trailing newline adds no empty
        // line: both "a\r\nb" and "a\nb\n" give a CR LF b CR LF.
        const bool last = end < 0;
        if (last)
            end = content.size();
        QByteArray line = content.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        out += line;
        out += "\r\n";
        start = end + 1;
    }
    return write(port, out) ? PrintResult::Printed : PrintResult::PortFailed;
}

QByteArray drawerPulse()
{
    // The explicit length keeps the zero byte inside the literal, where a plain C string would
    // stop.
    return QByteArray("\x1b\x70\x00\x3c\xff", 5);
}

}  // namespace printerport
