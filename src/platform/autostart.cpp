/*
 * Registers the counter to start with the user's session and reads that registration back. On
 * Windows the quoted program path goes into the per-user Run registry value. On Linux an XDG
 * autostart desktop file is written in one step. It is copied from the installed menu entry when
 * installedEntryPath finds one; otherwise it is built with an Exec line that execLine escapes and
 * that unescapeExec reverses when autostartCommand reads it.
 */
#include "platform/autostart.h"

#include "common/appdir.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

const QString kValueName = QStringLiteral("cash register");

#ifndef Q_OS_WIN
// The path as one quoted argument of an Exec line: inside the quotes \ " `
// and $ are escaped, then the value's own escaping doubles every backslash
// and % becomes %%, so no character of the path can add arguments or
// field codes.
QString execLine(const QString &program)
{
    // Example: /opt/a b$ becomes /opt/a b\$, then "/opt/a b\$" in quotes, then the backslash is
    // doubled to "/opt/a b\\$"; a % in the path would also become %%.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'\\' || c == u'"' || c == u'`' || c == u'$')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return quoted;
}

QString unescapeExec(QString line)
{
    // Undoes execLine in reverse order: the value escaping first, then the quotes are stripped,
    // then each backslash is dropped and the character after it is kept; a lone backslash at the
    // end stays.
    line.replace(QStringLiteral("%%"), QStringLiteral("%"));
    line.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    if (line.size() >= 2 && line.startsWith(u'"') && line.endsWith(u'"'))
        line = line.mid(1, line.size() - 2);
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size())
            ++i;
        out += line[i];
    }
    return out;
}
#endif

}  // namespace

QString cashExecutablePath()
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(programDir() + QStringLiteral("cash.exe"));
#else
    return programDir() + QStringLiteral("cash");
#endif
}

QString installedEntryPath()
{
    // Without the marker file in the program folder no entry is looked for; with programDir
    // /usr/lib/pharmacy/ the entry checked is /usr/share/applications/pharmacy-cash.desktop.
    if (!QFileInfo::exists(programDir() + kInstalledMarker))
        return {};
    // PREFIX/lib/pharmacy/ -> PREFIX/share/applications/
    const QString entry = QDir::cleanPath(programDir() + QStringLiteral("../../share/applications/")
                                          + kCashDesktopEntry);
    return QFileInfo::exists(entry) ? entry : QString();
}

#ifdef Q_OS_WIN

QString autostartLocation()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

bool setAutostart(bool on, const QString &program)
{
    QSettings run(autostartLocation(), QSettings::NativeFormat);
    if (on)
        // Quoted, so that a folder with spaces cannot be read as another program.
        run.setValue(kValueName, u'"' + QDir::toNativeSeparators(program) + u'"');
    else
        run.remove(kValueName);
    run.sync();
    return run.status() == QSettings::NoError;
}

QString autostartCommand()
{
    QString v = QSettings(autostartLocation(), QSettings::NativeFormat).value(kValueName).toString();
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

#else

QString autostartLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/cash-register.desktop");
}

bool setAutostart(bool on, const QString &program)
{
    const QString path = autostartLocation();
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    // A line break in the path would end the Exec line and begin a new key, so such a path is
    // refused.
    if (program.contains(u'\n') || program.contains(u'\r'))
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QByteArray entry;
    if (const QString installed = installedEntryPath(); !installed.isEmpty()) {
        // The menu's own entry, so that the session starts the counter the
        // way the menu does.
        QFile in(installed);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        entry = in.readAll();
        // The copy gets a final newline so that an appended key starts on its own line; an
        // autostart key already in the entry is kept as it is.
        if (!entry.endsWith('\n'))
            entry += '\n';
        if (!entry.contains("X-GNOME-Autostart-enabled="))
            entry += "X-GNOME-Autostart-enabled=true\n";
    } else {
        entry = (QStringLiteral("[Desktop Entry]\nType=Application\nName=") + kValueName
                 + QStringLiteral("\nComment=禾青药店收银系统 收银台\nExec=") + execLine(program)
                 + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n"))
                    .toUtf8();
    }
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // the older entry whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(entry);
    return f.commit();
}

QString autostartCommand()
{
    QFile f(autostartLocation());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // The first Exec line of the file is taken, whichever group it belongs to.
        if (line.startsWith(QStringLiteral("Exec=")))
            return unescapeExec(line.mid(5));
    }
    return {};
}

#endif

}  // namespace platform
