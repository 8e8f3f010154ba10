#pragma once

#include <QByteArray>
#include <QString>

// The shop's ANSI text is GBK (code page 936): a Chinese character takes two
// byte positions, an ASCII one takes one. Receipts, printed summaries, exports
// and length limits count in these positions.
namespace ansi {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// Byte positions the text takes.
int width(const QString &text);
// The longest head of the text that fits in `bytes` positions; a character
// that would be split is left out.
QString cut(const QString &text, int bytes);
// Pads with spaces to `bytes` positions (text already as wide or wider is
// returned unchanged).
QString padRight(const QString &text, int bytes);
QString padLeft(const QString &text, int bytes);

// The text without control characters (C0, DEL, C1): stored names and the
// printer's bytes must not carry a paper cut or a key separator. Memo text
// keeps its line breaks and tabs when `keepLines` is set.
QString withoutControls(const QString &text, bool keepLines = false);

}  // namespace ansi
