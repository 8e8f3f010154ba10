#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <string>

class QAbstractItemModel;
class QIODevice;

// The file could not be created or written; `text` is the file system's
// message. What was written before the error stays in the file.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The records of the binary worksheet format that spreadsheet programs open
// as a single sheet. All numbers little-endian; text in the shop's ANSI code
// page (GBK). Throws ExportError when the device refuses a write.
class BiffWriter {
public:
    explicit BiffWriter(QIODevice *out) : m_out(out) {}
    void begin();                                              // 0x0809, then the code page 0x0042
    void text(quint16 row, quint16 col, const QString &text);  // 0x0204
    // Packed integer (0x027E) when the number fits in 30 bits, otherwise a
    // floating-point cell.
    void integer(quint16 row, quint16 col, qint64 value);
    void number(quint16 row, quint16 col, double value);       // 0x0203
    void blank(quint16 row, quint16 col);                      // 0x0201, format 0x0017
    void end();                                                // 0x000A, then all is on the device
    ~BiffWriter();

private:
    void head(quint16 type, quint16 length);
    void cellHead(quint16 type, quint16 length, quint16 row, quint16 col, quint16 format);
    void done();   // hands a full block to the device
    void flush();  // throws ExportError
    QIODevice *m_out;
    std::string m_buf;
};

// Writes every row of a data set (a model: one field per column, captions
// from the horizontal header, values from the edit role) into a worksheet
// file, one cell per field, with an optional title row of the captions.
//
//   TDS2Excel x(memberModel);
//   x.setKind(col, TDS2Excel::Kind::YesNo);   // where the value alone cannot tell
//   x.SaveAs(path, true);                     // throws ExportError
//
// By default the cell follows the value's type: null -> empty cell; whole
// numbers -> integer cell; floating point -> number cell; bool -> "True" or
// "False"; QDate/QDateTime -> "yyyy-MM-dd" (time added unless midnight);
// anything else -> text. The store keeps money as whole ten-thousandths and
// yes/no as 0/1, so such columns must be marked.
class TDS2Excel {
public:
    enum class Kind {
        Auto,
        Text,
        Integer,
        Float,
        Money,     // whole ten-thousandths of a yuan, or a money text ("￥1,234.50") -> number cell in yuan
        YesNo,     // 0/1 or bool -> "True"/"False"
        DateTime,  // "yyyy-MM-dd[ hh:mm:ss]" text, QDate or QDateTime -> "yyyy-MM-dd", time added unless midnight
    };

    // The model is not owned. Rows not yet fetched are fetched while writing.
    explicit TDS2Excel(QAbstractItemModel *dataSet) : m_model(dataSet) {}
    void setKind(int column, Kind kind) { m_kinds.insert(column, kind); }

    void SaveAs(const QString &fileName, bool withTitles);
    // The same records onto an open device.
    void write(QIODevice *out, bool withTitles);

private:
    void cell(BiffWriter &w, const QVariant &value, Kind kind);
    void advance(int fieldCount);

    QAbstractItemModel *m_model;
    QHash<int, Kind> m_kinds;
    quint16 m_row = 0;
    quint16 m_col = 0;
};
