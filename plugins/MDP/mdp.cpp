// The SMS gateway library. Every operation is a request line and an answer
// line over one TCP connection per handle; the protocol is in
// docs/sms-gateway.md. Texts come and go in the shop's ANSI code page as the
// caller gives them; the library never looks inside them.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// On Windows the exports use C linkage and __stdcall, so callers can look them up by their plain
// names.
#define MDP_API extern "C" __declspec(dllexport)
#define MDP_CALL __stdcall
using socket_t = SOCKET;
constexpr socket_t kNoSocket = INVALID_SOCKET;
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
// On other platforms only functions marked MDP_API are visible from the shared library.
#define MDP_API extern "C" __attribute__((visibility("default")))
#define MDP_CALL
using socket_t = int;
constexpr socket_t kNoSocket = -1;
#endif

namespace {

// A function returns this when there is no gateway status to give: the handle is unknown, or the
// socket or the answer failed.
constexpr int32_t kNoConnection = -1;

// One record per open handle, kept in g_connections and reached only while g_lock is held.
struct Connection {
    socket_t sock = kNoSocket;
    // This limit applies to each single wait in sending and reading, not to a whole request.
    // SkSetTimeout changes it.
    int timeoutMs = 5000;
    // This holds the description of the last failed request on this handle; SkGetLastErrorText
    // returns it.
    std::string lastError;
    std::string pending;  // bytes read past the last answer line
};

// Every exported function takes this lock for its whole call, network round trip included, so
// requests on different handles wait for each other.
std::mutex g_lock;
std::map<int32_t, Connection> g_connections;
// Handles start at 1 because SkOpen uses 0 to report failure.
int32_t g_nextHandle = 1;

void closeSocket(socket_t s)
{
#ifdef _WIN32
    closesocket(s);
#else
    ::close(s);
#endif
}

void setBlocking(socket_t s, bool blocking)
{
#ifdef _WIN32
    u_long mode = blocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &mode);
#else
    // Only O_NONBLOCK is changed; the descriptor's other flags are kept.
    const int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
#endif
}

// Waits until the socket can be read (or written); false on time-out.
bool waitFor(socket_t s, bool forWrite, int timeoutMs)
{
#ifdef _WIN32
    WSAPOLLFD p{s, short(forWrite ? POLLOUT : POLLIN), 0};
    return WSAPoll(&p, 1, timeoutMs) > 0;
#else
    pollfd p{s, short(forWrite ? POLLOUT : POLLIN), 0};
    int r;
    do {
        // A poll cut short by a signal is retried. Any other error, like a time-out, gives false.
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
#endif
}

socket_t connectTo(const char *host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    // Numeric and named hosts both resolve here, to IPv4 or IPv6 addresses alike.
    if (getaddrinfo(host, service.c_str(), &hints, &found) != 0)
        return kNoSocket;
    socket_t result = kNoSocket;
    // The addresses are tried in order until one connects; the loop stops at the first success.
    for (addrinfo *a = found; a && result == kNoSocket; a = a->ai_next) {
        socket_t s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == kNoSocket)
            continue;
        // The connect is made non-blocking so that waitFor can bound it by timeoutMs.
        setBlocking(s, false);
        int r = ::connect(s, a->ai_addr, int(a->ai_addrlen));
        bool ok = r == 0;
        // A pending connect counts as a success only if the socket becomes writable in time and
        // SO_ERROR is 0.
        if (!ok && waitFor(s, true, timeoutMs)) {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&err), &len);
            ok = err == 0;
        }
        if (ok) {
            // The socket is set back to blocking, because sendAll and readLine rely on waitFor
            // before each send or recv.
            setBlocking(s, true);
            int one = 1;
            // Each request is one short line followed by waiting for the answer, so Nagle's delay
            // is turned off.
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
            result = s;
        } else {
            closeSocket(s);
        }
    }
    freeaddrinfo(found);
    return result;
}

bool sendAll(socket_t s, const std::string &data, int timeoutMs)
{
    size_t done = 0;
    while (done < data.size()) {
        if (!waitFor(s, true, timeoutMs))
            return false;
#ifdef _WIN32
        const int n = ::send(s, data.data() + done, int(data.size() - done), 0);
#else
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(s, data.data() + done, data.size() - done, MSG_NOSIGNAL);
#endif
        // A send of 0 bytes or an error ends the request as unreachable; partial sends loop until
        // all is done.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// One answer line, without its line end.
bool readLine(Connection &c, std::string &line)
{
    for (;;) {
        // Bytes after the newline stay in pending for the next answer, so a gateway that sends two
        // lines in one packet loses nothing.
        const size_t nl = c.pending.find('\n');
        if (nl != std::string::npos) {
            line = c.pending.substr(0, nl);
            c.pending.erase(0, nl + 1);
            // Both "\n" and "\r\n" line ends are accepted.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        // Once 16 MiB have gathered without a newline, the read gives up instead of growing
        // further.
        if (c.pending.size() > (1u << 24) || !waitFor(c.sock, false, c.timeoutMs))
            return false;
        char buf[4096];
        const auto n = ::recv(c.sock, buf, sizeof buf, 0);
        // A return of 0 means the peer closed the connection; like an error, it fails the read.
        if (n <= 0)
            return false;
        c.pending.append(buf, size_t(n));
    }
}

std::string encodeField(const std::string &raw)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    // Only letters, digits and "-_.~" pass through unchanged. Every other byte, space included,
    // becomes %XX, so splitFields on the gateway side can split on spaces. For example, "a b"
    // becomes "a%20b".
    for (unsigned char ch : raw) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_'
            || ch == '.' || ch == '~') {
            out += char(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string decodeField(const std::string &field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A '%' not followed by two hex digits is kept literally. For example, "%G1" decodes to
        // "%G1" and "%41" to "A".
        if (field[i] == '%' && i + 2 < field.size()) {
            const int hi = hexValue(field[i + 1]);
            const int lo = hexValue(field[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string> splitFields(const std::string &line)
{
    std::vector<std::string> out;
    size_t start = 0;
    // Every space starts a new field, so "0  x" gives "0", "", "x", and an empty line gives one
    // empty field.
    while (start <= line.size()) {
        const size_t sp = line.find(' ', start);
        const size_t end = sp == std::string::npos ? line.size() : sp;
        out.push_back(decodeField(line.substr(start, end - start)));
        if (sp == std::string::npos)
            break;
        start = sp + 1;
    }
    return out;
}

// Sends one request and reads its answer: the status code, the description
// (empty on success) and the data fields after them. kNoConnection when the
// handle is unknown or the link failed.
int32_t request(int32_t handle, const std::string &verb, const std::vector<std::string> &args,
                std::vector<std::string> *fields = nullptr)
{
    auto it = g_connections.find(handle);
    if (it == g_connections.end() || it->second.sock == kNoSocket)
        return kNoConnection;
    Connection &c = it->second;
    std::string line = verb;
    for (const std::string &a : args)
        line += ' ' + encodeField(a);
    line += '\n';
    std::string answer;
    // Both a failed send and a failed read record the same text and return kNoConnection.
    if (!sendAll(c.sock, line, c.timeoutMs) || !readLine(c, answer)) {
        c.lastError = "gateway not reachable";
        return kNoConnection;
    }
    std::vector<std::string> parts = splitFields(answer);
    char *end = nullptr;
    // The first field must start with a number. "12x" reads as 12, while "OK" or an empty answer
    // counts as bad.
    const long code = std::strtol(parts.empty() ? "" : parts[0].c_str(), &end, 10);
    if (parts.empty() || end == parts[0].c_str()) {
        c.lastError = "bad answer from gateway";
        return kNoConnection;
    }
    parts.erase(parts.begin());
    // A success leaves lastError as it was, so it can still hold the text of an earlier failure.
    if (code != 0)
        c.lastError = parts.empty() ? std::string() : parts[0];
    // For the answer "0 OK 150", code is 0, the description "OK" is dropped, and fields becomes
    // {"150"}.
    if (fields) {
        if (!parts.empty())
            parts.erase(parts.begin());
        *fields = std::move(parts);
    }
    return int32_t(code);
}

void release(int32_t handle)
{
    auto it = g_connections.find(handle);
    if (it == g_connections.end())
        return;
    if (it->second.sock != kNoSocket)
        closeSocket(it->second.sock);
    // After the erase, any later request on this handle returns kNoConnection.
    g_connections.erase(it);
}

// Copies `text` into a caller's buffer of `*len` bytes; `*len` becomes the
// bytes written. A list that does not fit is cut at a line end.
void fillBuffer(const std::string &text, char *buffer, int32_t *len)
{
    if (!len)
        return;
    // A null buffer or a *len of 0 or less gives no room, so nothing is written and *len becomes
    // 0.
    const size_t room = buffer && *len > 0 ? size_t(*len) : 0;
    std::string out = text;
    // For example, with "111\n222\n333\n" (12 bytes) and *len 10, the text is cut to
    // "111\n222\n33", the last '\n' is at 7, and 8 bytes are kept. No terminating NUL is added.
    if (out.size() > room) {
        out.resize(room);
        const size_t lastEnd = out.rfind('\n');
        out.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    if (!out.empty())
        std::memcpy(buffer, out.data(), out.size());
    *len = int32_t(out.size());
}

}  // namespace

MDP_API int32_t MDP_CALL SkOpen(const char *server, int32_t port)
{
#ifdef _WIN32
    // The static initializer runs WSAStartup once, on the first call, and its result is reused
    // afterwards.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        return 0;
#endif
    if (!server || port <= 0 || port > 65535)
        return 0;
    // The connect runs before the lock is taken, so a slow gateway does not hold up other handles.
    // It always uses 5000 ms, because no timeout can be set before a handle exists.
    const socket_t s = connectTo(server, port, 5000);
    if (s == kNoSocket)
        return 0;
    std::lock_guard lock(g_lock);
    const int32_t h = g_nextHandle++;
    g_connections[h].sock = s;
    return h;
}

MDP_API int32_t MDP_CALL SkSetTimeout(int32_t handle, int32_t milliseconds)
{
    std::lock_guard lock(g_lock);
    auto it = g_connections.find(handle);
    if (it == g_connections.end())
        return kNoConnection;
    // A value of 0 or less restores the default of 5000 ms.
    it->second.timeoutMs = milliseconds > 0 ? milliseconds : 5000;
    return 0;
}

MDP_API int32_t MDP_CALL SkLogin(int32_t handle, const char *user, const char *password)
{
    std::lock_guard lock(g_lock);
    return request(handle, "LOGIN", {user ? user : "", password ? password : ""});
}

MDP_API int32_t MDP_CALL SkQueryAccu(int32_t handle, int32_t *balance)
{
    std::lock_guard lock(g_lock);
    std::vector<std::string> fields;
    const int32_t code = request(handle, "BALANCE", {}, &fields);
    // The balance is written only on code 0 with at least one data field; otherwise *balance is
    // left unchanged.
    if (code == 0 && balance && !fields.empty())
        *balance = int32_t(std::strtol(fields[0].c_str(), nullptr, 10));
    return code;
}

MDP_API int32_t MDP_CALL SkModifyPwd(int32_t handle, const char *newPassword)
{
    std::lock_guard lock(g_lock);
    return request(handle, "PASSWD", {newPassword ? newPassword : ""});
}

MDP_API int32_t MDP_CALL SkCheckContent(int32_t handle, const char *text)
{
    std::lock_guard lock(g_lock);
    return request(handle, "CHECK", {text ? text : ""});
}

MDP_API int32_t MDP_CALL SkGetLastErrorText(int32_t handle, char *buffer, int32_t size)
{
    std::lock_guard lock(g_lock);
    if (!buffer || size <= 0)
        return kNoConnection;
    auto it = g_connections.find(handle);
    const std::string text = it == g_connections.end() ? std::string("no connection") : it->second.lastError;
    // The text is cut to size-1 bytes and always NUL-terminated. With size 4, "gateway not
    // reachable" becomes "gat".
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

MDP_API int32_t MDP_CALL SkMassSend(int32_t handle, const char *numbers, const char *text, char *sentBuffer,
                                    char *failedBuffer, int32_t *sentLength, int32_t *failedLength)
{
    std::lock_guard lock(g_lock);
    std::vector<std::string> fields;
    const int32_t code = request(handle, "SEND", {numbers ? numbers : "", text ? text : ""}, &fields);
    // The first data field is the list of sent numbers and the second the list of failed ones.
    // Both buffers are filled even when the request fails, in which case both lengths become 0.
    fillBuffer(fields.size() > 0 ? fields[0] : std::string(), sentBuffer, sentLength);
    fillBuffer(fields.size() > 1 ? fields[1] : std::string(), failedBuffer, failedLength);
    return code;
}

MDP_API int32_t MDP_CALL SkLogout(int32_t handle)
{
    std::lock_guard lock(g_lock);
    // The handle is released whatever the answer, so it cannot be used again after logout.
    const int32_t code = request(handle, "LOGOUT", {});
    release(handle);
    return code;
}

MDP_API int32_t MDP_CALL SkClose(int32_t handle)
{
    std::lock_guard lock(g_lock);
    // An unknown handle is ignored, and the call always returns 0.
    release(handle);
    return 0;
}
