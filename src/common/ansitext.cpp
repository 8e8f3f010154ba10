#include "common/ansitext.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace ansi {

QByteArray encode(const QString &text)
{
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder dec("GBK");
    return dec.decode(bytes);
}

int width(const QString &text)
{
    return int(encode(text).size());
}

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
    return w >= bytes ? text : text + QString(bytes - w, QLatin1Char(' '));
}

QString padLeft(const QString &text, int bytes)
{
    const int w = width(text);
    return w >= bytes ? text : QString(bytes - w, QLatin1Char(' ')) + text;
}

}  // namespace ansi
