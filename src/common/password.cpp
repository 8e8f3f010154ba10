/*
 * Checks operator passwords against either a libsodium Argon2id hash string or the one-byte XOR
 * form of older stores, and makes new hashes. CheckPassword chooses its path by the stored text's
 * "$argon2" prefix. NeedsRehash uses the same test, so a caller that matched a non-hash value
 * knows to store HashPassword's result instead.
 */
#include "common/password.h"

#include "common/ansitext.h"

#include <sodium.h>

#include <stdexcept>

namespace {

// The mask older stores used; reading them is its only use.
constexpr char kScrambleMask = 0x5A;

void initSodium()
{
    // The static is set by the first call only, so sodium_init runs once; when that call failed,
    // every later call throws again.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}

bool isHash(const QString &stored)
{
    return stored.startsWith(u"$argon2");
}

}  // namespace

QString ScramblePassword(const QString &text)
{
    QByteArray b = ansi::encode(text);
    for (char &c : b)
        c = char(c ^ kScrambleMask);
    return ansi::decode(b);
}

QString HashPassword(const QString &clear)
{
    initSodium();
    const QByteArray pw = clear.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // crypto_pwhash_str writes a NUL-terminated ASCII string, so fromLatin1 on the buffer stops at
    // the terminator.
    return QString::fromLatin1(out);
}

bool CheckPassword(const QString &typed, const QString &stored)
{
    if (isHash(stored)) {
        initSodium();
        const QByteArray pw = typed.toUtf8();
        const QByteArray h = stored.toLatin1();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
    }
    // Older stores: the scrambled bytes compared byte for byte.
    QByteArray b = ansi::encode(typed);
    for (char &c : b)
        c = char(c ^ kScrambleMask);
    return b == ansi::encode(stored);
}

bool NeedsRehash(const QString &stored)
{
    return !isHash(stored);
}
