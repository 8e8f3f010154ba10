/*
 * Converts between QString and the shop's GBK bytes and measures text in GBK byte positions.
 * width() is the size of encode()'s output, and cut(), padRight() and padLeft() are built on
 * width(). Pure ASCII text skips the codec, because its bytes are the same in GBK.
 */
#include "common/ansitext.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace ansi {

namespace {
// Both overloads stop at the first code unit at or above 0x80.
bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
}  // namespace

// Opening a converter by name costs far more than converting a short text,
// so each thread keeps one of each; ASCII is the same in GBK.
QByteArray encode(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    thread_local QStringEncoder enc("GBK");
    // Reset so any state left by the previous call on this thread does not affect this text.
    enc.resetState();
    return enc.encode(text);
}

QString decode(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    thread_local QStringDecoder dec("GBK");
    dec.resetState();
    return dec.decode(bytes);
}

int width(const QString &text)
{
    return int(encode(text).size());
}

// Measures one character at a time. Example: "药A" with bytes 2 gives 药 at width 2 (used 2), then A
// would make 3 > 2, so the loop stops and returns "药". A lone high surrogate at the end counts as
// one unit.
QString cut(const QString &text, int bytes)
{
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is one character.
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int w = width(text.mid(i, len));
        if (used + w > bytes)
            break;
        used += w;
        i += len;
    }
    return text.left(i);
}

QString padRight(const QString &text, int bytes)
{
    const int w = width(text);
    // Example: "药" has width 2, so padRight("药", 4) appends two spaces.
    return w >= bytes ? text : text + QString(bytes - w, QLatin1Char(' '));
}

QString padLeft(const QString &text, int bytes)
{
    const int w = width(text);
    return w >= bytes ? text : QString(bytes - w, QLatin1Char(' ')) + text;
}

QString withoutControls(const QString &text, bool keepLines)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 is below 0x20; DEL and C1 are 0x7f to 0x9f.
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
        if (!control || (keepLines && (u == u'\n' || u == u'\r' || u == u'\t')))
            out += c;
    }
    return out;
}

}  // namespace ansi
