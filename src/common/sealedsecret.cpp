/*
 * Seals secrets with libsodium's secretbox under a key file of this installation, and opens them
 * again. sealSecret may create the key, but openSecret only reads it, so a missing key makes
 * opening fail instead of making a new key. A sealed text is the "s1:" prefix followed by base64
 * of the nonce, MAC and ciphertext.
 */
#include "common/sealedsecret.h"

#include "common/appdir.h"

#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace {

const QString kPrefix = QStringLiteral("s1:");

QString keyPath()
{
    return appDir() + QStringLiteral("secret.key");
}

// The installation's key; made when missing. Empty when it cannot be had.
QByteArray key(bool create)
{
    if (sodium_init() < 0)
        return {};
    QFile f(keyPath());
    if (f.open(QIODevice::ReadOnly)) {
        // One byte more than a key is read so that a longer file shows the wrong size; only a file
        // of exactly the key's length is accepted.
        const QByteArray k = f.read(crypto_secretbox_KEYBYTES + 1);
        return k.size() == crypto_secretbox_KEYBYTES ? k : QByteArray();
    }
    if (!create)
        return {};
    QByteArray k(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(k.data(), size_t(k.size()));
    // QSaveFile writes to a temporary file and replaces the key file only on commit, so a failed
    // write leaves no partial key behind.
    QSaveFile out(keyPath());
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(k);
    return out.commit() ? k : QByteArray();
}

}  // namespace

bool isSealed(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString sealSecret(const QString &clear)
{
    const QByteArray k = key(true);
    if (k.isEmpty())
        return {};
    const QByteArray plain = clear.toUtf8();
    // Layout: the nonce comes first, then the MAC and ciphertext that crypto_secretbox_easy writes
    // right after it. A 5-byte secret gives 24 + 16 + 5 = 45 bytes before base64.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          quint64(plain.size()), nonce, reinterpret_cast<const unsigned char *>(k.constData()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> openSecret(const QString &stored)
{
    if (!isSealed(stored))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    const QByteArray k = key(false);
    // A text shorter than nonce plus MAC cannot hold a box, so it is refused before the size
    // arithmetic below.
    if (k.isEmpty() || box.size() < overhead)
        return std::nullopt;
    QByteArray plain(box.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(k.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
