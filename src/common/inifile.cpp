/*
 * Keeps an ini file as a list of lines, each with its decoded text and, for unchanged lines, its
 * original bytes. load() or parse() fills the list and detects the BOM, encoding and line ending.
 * value() and setValue() reparse the line texts on every call, with no separate index. setValue()
 * rewrites one line's text or inserts lines, and drops the raw bytes of the lines it touches.
 * toBytes() writes untouched lines byte for byte and encodes the others. save() writes the result
 * atomically and then parses it again, so every line counts as read from the file once more.
 */
#include "common/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Used both to decode and to encode Gbk files.
const char kGbkName[] = "GB18030";  // reads every GBK text; encodes every character

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool quoted(const QString &v)
{
    // A quote needs a matching partner at the other end and at least two characters, so a lone "'"
    // is not quoted.
    return v.size() >= 2 && isQuote(v.front()) && v.back() == v.front();
}

bool validUtf8(const QByteArray &bytes)
{
    // Stateless so that hasError() reflects this buffer only. Empty bytes count as valid, so they
    // choose UTF-8.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = dec.decode(bytes);
    Q_UNUSED(s);
    return !dec.hasError();
}

}  // namespace

// Used for a new file and for a file that has no LF at all.
QByteArray IniFile::defaultEol()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path)
{
    m_path = path;
    m_error.clear();
    m_existed = QFile::exists(path);
    m_readFailed = false;
    if (!m_existed) {
        parse(QByteArray());
        return true;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_readFailed = true;
        m_error = f.errorString();
        // The object still works on empty content, and m_readFailed makes save() refuse.
        parse(QByteArray());
        return false;
    }
    parse(f.readAll());
    return true;
}

void IniFile::parse(const QByteArray &input)
{
    m_lines.clear();
    m_bom = input.startsWith("\xEF\xBB\xBF");
    const QByteArray bytes = m_bom ? input.mid(3) : input;
    // A BOM chooses UTF-8 even if the rest is not valid UTF-8; all-ASCII text also reads as UTF-8.
    m_encoding = (m_bom || validUtf8(bytes)) ? Encoding::Utf8 : Encoding::Gbk;
    m_eol = defaultEol();
    m_finalEol = true;
    if (bytes.isEmpty())
        return;
    const qsizetype firstLf = bytes.indexOf('\n');
    // Only the first line decides the ending. For example, "a\r\nb\n" is treated as CRLF.
    if (firstLf >= 0)
        m_eol = (firstLf > 0 && bytes[firstLf - 1] == '\r') ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QList<QByteArray> raws = bytes.split('\n');
    // "a\nb\n" splits into a, b and an empty tail: the file ends with a line end.
    m_finalEol = raws.last().isEmpty();
    if (m_finalEol)
        raws.removeLast();
    QStringDecoder dec = m_encoding == Encoding::Utf8 ? QStringDecoder(QStringDecoder::Utf8)
                                                      : QStringDecoder(kGbkName);
    for (const QByteArray &raw : std::as_const(raws)) {
        Line l;
        l.raw = raw;  // with its '\r' when the line ended in "\r\n"
        l.fromFile = true;
        QByteArray content = raw;
        if (content.endsWith('\r'))
            content.chop(1);
        // Reset for each line so a broken byte sequence on one line cannot affect the next.
        dec.resetState();
        l.text = dec.decode(content);
        m_lines.append(l);
    }
}

// Blank lines, comment lines, "[x" without ']' and lines starting with '=' are Other. Example: `
// Port = "COM1" ` becomes a Key named Port with the value COM1.
IniFile::Parsed IniFile::parseLine(const QString &text)
{
    Parsed p;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.front() == QLatin1Char(';') || t.front() == QLatin1Char('#'))
        return p;
    if (t.front() == QLatin1Char('[')) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = t.mid(1, close - 1).trimmed();
        }
        return p;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return p;
    p.name = t.left(eq).trimmed();
    if (p.name.isEmpty())
        return p;
    p.kind = Kind::Key;
    p.value = t.mid(eq + 1).trimmed();
    if (quoted(p.value))
        p.value = p.value.mid(1, p.value.size() - 2);
    return p;
}

int IniFile::find(const QString &section, const QString &key) const
{
    QString current;
    // Keys above the first header have current "", so they match section "". The first match wins.
    for (int i = 0; i < m_lines.size(); ++i) {
        const Parsed p = parseLine(m_lines[i].text);
        if (p.kind == Kind::Section)
            current = p.name;
        else if (p.kind == Kind::Key && current.compare(section, Qt::CaseInsensitive) == 0
                 && p.name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const int i = find(section, key);
    if (i < 0)
        return std::nullopt;
    return parseLine(m_lines[i].text).value;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

void IniFile::setValue(const QString &section, const QString &key, const QString &rawValue)
{
    QString v = rawValue;
    // "\r\n" is replaced first so that it becomes one blank, not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Blanks at either end, or enclosing quotes of its own, survive a read
    // only inside quotes.
    const bool needsQuotes = v != v.trimmed() || quoted(v);

    const int at = find(section, key);
    if (at >= 0) {
        Line &l = m_lines[at];
        // The comparison uses the parsed value, so a line with the same value but other spacing or
        // quotes is left untouched.
        if (parseLine(l.text).value == v)
            return;  // unchanged: the line stays as written
        // The line parsed as a key, so it contains '='. The text up to '=' and the blanks after it
        // are kept.
        const qsizetype eq = l.text.indexOf(QLatin1Char('='));
        QString rest = l.text.mid(eq + 1);
        qsizetype ws = 0;
        while (ws < rest.size() && rest[ws].isSpace())
            ++ws;
        const QString oldValue = rest.trimmed();
        QChar q = QLatin1Char('"');
        bool quote = needsQuotes;
        if (quoted(oldValue)) {
            q = oldValue.front();
            quote = true;  // a value the shop quoted stays quoted
        }
        // Example: with '"' chosen and a value of He said "hi", single quotes are used instead.
        if (quote && v.contains(q))
            q = q == QLatin1Char('"') ? QLatin1Char('\'') : QLatin1Char('"');
        l.text = l.text.left(eq + 1) + rest.left(ws) + (quote ? q + v + q : v);
        // A cleared raw with fromFile false makes toBytes() encode the new text.
        l.raw.clear();
        l.fromFile = false;
        return;
    }

    const QChar q = v.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    Line line;
    line.text = key + QLatin1Char('=') + (needsQuotes ? q + v + q : v);

    // After the last key of the section (the first section of that name).
    int header = -1;
    int insertAt = -1;
    QString current;
    // Section "" starts inserting at the top; its keys move insertAt down, and the first header
    // ends the loop.
    bool inSection = section.isEmpty();
    if (inSection)
        insertAt = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Parsed p = parseLine(m_lines[i].text);
        if (p.kind == Kind::Section) {
            // Reaching the next header after the matched section stops the scan, so only the first
            // section of that name gets the key.
            if (inSection)
                break;
            if (header < 0 && p.name.compare(section, Qt::CaseInsensitive) == 0) {
                header = i;
                inSection = true;
                insertAt = i + 1;
            }
        } else if (p.kind == Kind::Key && inSection) {
            insertAt = i + 1;
        }
    }
    if (insertAt >= 0) {
        // Appending after the last line first gives that line a line end.
        if (insertAt == m_lines.size())
            endLastLine();
        m_lines.insert(insertAt, line);
        return;
    }
    // A new section at the end, after a blank line.
    endLastLine();
    // Adds a blank line only when the last line is not already blank.
    if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
        m_lines.append(Line());
    Line head;
    head.text = QLatin1Char('[') + section + QLatin1Char(']');
    m_lines.append(head);
    m_lines.append(line);
}

void IniFile::endLastLine()
{
    // A file that ended without a line end gets one before lines are added.
    if (!m_finalEol && !m_lines.isEmpty() && m_lines.last().fromFile && crlf())
        m_lines.last().raw += '\r';
    m_finalEol = true;
}

QByteArray IniFile::encode(const QString &text) const
{
    if (m_encoding == Encoding::Utf8)
        return text.toUtf8();
    QStringEncoder enc(kGbkName);
    return enc.encode(text);
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    if (m_bom)
        out += "\xEF\xBB\xBF";
    const bool crlf = m_eol == QByteArrayLiteral("\r\n");
    // Raw lines of a CRLF file already end in '\r'; new lines get one here. Lines are then joined
    // with '\n'.
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.fromFile) {
            out += l.raw;
        } else {
            out += encode(l.text);
            if (crlf)
                out += '\r';
        }
        const bool last = i == m_lines.size() - 1;
        // Example: a CRLF file that ended in "x=1" with no line end, and whose last line was
        // rewritten to "x=2", is written as "x=2" without "\r\n".
        if (!last || m_finalEol)
            out += '\n';
        else if (!l.fromFile && crlf)
            out.chop(1);  // the file ended without a line end, and still does
    }
    return out;
}

bool IniFile::save()
{
    m_error.clear();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no file name");
        return false;
    }
    if (m_readFailed) {
        // Writing now would throw away what could not be read.
        m_error = QStringLiteral("the file could not be read, so it is not overwritten");
        return false;
    }
    const QByteArray bytes = toBytes();
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        m_error = f.errorString();
        // cancelWriting() makes sure a partial write is never renamed over the file.
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    m_existed = true;
    const Encoding enc = m_encoding;
    // Reparsing turns every line back into a file line holding the exact bytes just written.
    parse(bytes);
    // A text that is all ASCII reads as UTF-8; the file keeps its encoding
    // for the next change all the same.
    m_encoding = enc;
    return true;
}
