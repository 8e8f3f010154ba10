#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A plain initialisation file as a shop edits it by hand (cash.ini,
// backdesk.ini): "[section]" headers, "key=value" lines, ";" or "#" comments.
//
// Read: UTF-8 when the bytes are valid UTF-8 (with or without a BOM), else
// GBK (read as GB18030, its superset). Values are taken as written: a
// backslash is an ordinary character, blanks around the key and the value
// are dropped and one pair of enclosing quotes is removed, as the Windows
// profile functions do. Section and key names compare without case. The
// first of several equal keys counts. Keys before the first header belong
// to the section "".
//
// Write: only the lines of changed keys are rewritten; every other line
// (comments, unknown lines, key order, blank lines) is written back byte for
// byte, in the file's own encoding and line endings. A new key goes after
// the last key of its section, a new section at the end. The file is
// replaced atomically (written beside it, then renamed over it), so a failed
// write leaves the old file whole. A new file is UTF-8.
class IniFile {
public:
    enum class Encoding { Utf8, Gbk };

    IniFile() = default;
    // Reads the file at once (see load()).
    explicit IniFile(const QString &path);

    // A missing file reads as empty and is not an error; a file that exists
    // but cannot be read is (and then save() refuses to overwrite it).
    bool load(const QString &path);
    // Reads the text from bytes, as load() does from a file.
    void parse(const QByteArray &bytes);

    QString path() const { return m_path; }
    bool existed() const { return m_existed; }
    bool readFailed() const { return m_readFailed; }
    Encoding encoding() const { return m_encoding; }
    bool hasBom() const { return m_bom; }
    bool crlf() const { return m_eol == QByteArrayLiteral("\r\n"); }

    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue) const;
    bool contains(const QString &section, const QString &key) const { return value(section, key).has_value(); }
    // Line breaks in the value are written as blanks (a value is one line).
    void setValue(const QString &section, const QString &key, const QString &value);

    // The whole file as it would be written.
    QByteArray toBytes() const;
    // Writes to path(); false when the file could not be replaced (or was not
    // readable when loaded). errorString() then tells why, for logs only: it
    // is not for the user's eyes.
    bool save();
    QString errorString() const { return m_error; }

private:
    struct Line {
        QString text;      // decoded, without the line ending
        QByteArray raw;    // the bytes as read; empty for a changed or new line
        bool fromFile = false;
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        QString name;   // section or key name, trimmed
        QString value;  // key value, trimmed and unquoted
    };
    static Parsed parseLine(const QString &text);
    QByteArray encode(const QString &text) const;
    // Index of the key's line, or -1.
    int find(const QString &section, const QString &key) const;
    void endLastLine();

    QString m_path;
    QList<Line> m_lines;
    QByteArray m_eol = defaultEol();
    bool m_finalEol = true;
    Encoding m_encoding = Encoding::Utf8;
    bool m_bom = false;
    bool m_existed = false;
    bool m_readFailed = false;
    QString m_error;

    static QByteArray defaultEol();
};
