/*
 * Wraps the gateway library's C entry points in Qt types. loadGateway resolves the entry points
 * into one table and sets a flag only when every one is found; each wrapper checks that flag first
 * and otherwise answers as an unreachable gateway would. Strings cross over in the shop's ANSI
 * encoding, and answer buffers are sized, cut or clamped here before decoding.
 */
#include "backdesk/members/smsgateway.h"

#include "common/ansitext.h"
#include "common/appdir.h"

#include <QLibrary>
#include <QSettings>

#ifdef Q_OS_WIN
// On Windows the library's functions use the stdcall convention; elsewhere the default applies.
#define SK_CALL __stdcall
#else
#define SK_CALL
#endif

namespace sms {

namespace {

using OpenFn = qint32(SK_CALL *)(const char *, qint32);
using SetTimeoutFn = qint32(SK_CALL *)(qint32, qint32);
using LoginFn = qint32(SK_CALL *)(qint32, const char *, const char *);
using QueryAccuFn = qint32(SK_CALL *)(qint32, qint32 *);
using TextFn = qint32(SK_CALL *)(qint32, const char *);
using ErrorTextFn = qint32(SK_CALL *)(qint32, char *, qint32);
using MassSendFn = qint32(SK_CALL *)(qint32, const char *, const char *, char *, char *, qint32 *, qint32 *);
using HandleFn = qint32(SK_CALL *)(qint32);

struct Api {
    OpenFn open = nullptr;
    SetTimeoutFn setTimeout = nullptr;
    LoginFn login = nullptr;
    QueryAccuFn queryAccu = nullptr;
    TextFn modifyPwd = nullptr;
    TextFn checkContent = nullptr;
    ErrorTextFn lastErrorText = nullptr;
    MassSendFn massSend = nullptr;
    HandleFn logout = nullptr;
    HandleFn close = nullptr;
};

Api g_api;
bool g_loaded = false;

template <class F>
bool bind(QLibrary &lib, const char *name, F &fn)
{
    fn = reinterpret_cast<F>(lib.resolve(name));
    return fn != nullptr;
}

}  // namespace

bool loadGateway(const QString &folder)
{
    // Static so the library stays loaded after the call; a later call unloads the earlier one
    // first.
    static QLibrary lib;
    if (lib.isLoaded())
        lib.unload();
    g_loaded = false;
    // Cleared before loading, so a failed reload leaves the gateway marked unloaded with no
    // pointers into the unloaded library.
    g_api = {};
    lib.setFileName(folder + QStringLiteral("/MDP"));
    if (!lib.load())
        return false;
    Api api;
    // The && chain stops at the first missing entry point; the table reaches g_api only when all
    // ten resolved.
    const bool all = bind(lib, "SkOpen", api.open) && bind(lib, "SkSetTimeout", api.setTimeout)
                     && bind(lib, "SkLogin", api.login) && bind(lib, "SkQueryAccu", api.queryAccu)
                     && bind(lib, "SkModifyPwd", api.modifyPwd) && bind(lib, "SkCheckContent", api.checkContent)
                     && bind(lib, "SkGetLastErrorText", api.lastErrorText) && bind(lib, "SkMassSend", api.massSend)
                     && bind(lib, "SkLogout", api.logout) && bind(lib, "SkClose", api.close);
    if (!all) {
        lib.unload();
        return false;
    }
    g_api = api;
    g_loaded = true;
    return true;
}

bool gatewayLoaded()
{
    return g_loaded;
}

GatewayAddress gatewayAddress()
{
    const QSettings ini(appDir() + QStringLiteral("MDP.ini"), QSettings::IniFormat);
    GatewayAddress a;
    a.server = ini.value(QStringLiteral("gateway/server"), QStringLiteral("127.0.0.1")).toString();
    a.port = ini.value(QStringLiteral("gateway/port"), 9900).toInt();
    return a;
}

Connection &connection()
{
    static Connection c;
    return c;
}

qint32 open(const QString &server, int port)
{
    // Without the library the handle is 0, which the header treats as no connection; login and
    // checkContent answer kNoConnection instead.
    return g_loaded ? g_api.open(ansi::encode(server).constData(), port) : 0;
}

void setTimeout(qint32 handle, int milliseconds)
{
    if (g_loaded)
        g_api.setTimeout(handle, milliseconds);
}

qint32 login(qint32 handle, const QString &user, const QString &password)
{
    return g_loaded ? g_api.login(handle, ansi::encode(user).constData(), ansi::encode(password).constData()) : kNoConnection;
}

qint32 queryBalance(qint32 handle)
{
    qint32 balance = 0;
    if (g_loaded)
        g_api.queryAccu(handle, &balance);
    return balance;
}

void modifyPassword(qint32 handle, const QString &password)
{
    if (g_loaded)
        g_api.modifyPwd(handle, ansi::encode(password).constData());
}

qint32 checkContent(qint32 handle, const QString &text)
{
    return g_loaded ? g_api.checkContent(handle, ansi::encode(text).constData()) : kNoConnection;
}

QString lastErrorText(qint32 handle)
{
    if (!g_loaded)
        return {};
    QByteArray buffer(200, '\0');
    g_api.lastErrorText(handle, buffer.data(), qint32(buffer.size()));
    // The 200-byte buffer is cut at its first zero byte, or taken whole if it holds none.
    return ansi::decode(buffer.left(buffer.indexOf('\0') < 0 ? buffer.size() : buffer.indexOf('\0')));
}

SendResult massSend(qint32 handle, const QString &numbers, const QString &text)
{
    SendResult r;
    if (!g_loaded)
        return r;
    const QByteArray list = ansi::encode(numbers);
    // Example: two 11-digit numbers, each with CR LF, encode to 26 bytes, so each answer buffer
    // gets 52; the minimum of 1 keeps the buffers non-empty for an empty list.
    const qint32 size = qint32(2 * list.size());
    QByteArray sent(qMax(size, 1), '\0'), failed(qMax(size, 1), '\0');
    qint32 sentLen = size, failedLen = size;
    r.code = g_api.massSend(handle, list.constData(), ansi::encode(text).constData(), sent.data(), failed.data(), &sentLen,
                            &failedLen);
    // The lengths go in as capacities and come back as used lengths; clamping to 0..size keeps an
    // out-of-range answer from reading past the buffer.
    r.sent = ansi::decode(sent.left(qBound(0, sentLen, size)));
    r.failed = ansi::decode(failed.left(qBound(0, failedLen, size)));
    return r;
}

void logout(qint32 handle)
{
    if (g_loaded)
        g_api.logout(handle);
}

void close(qint32 handle)
{
    if (g_loaded)
        g_api.close(handle);
}

}  // namespace sms
