/*
 * Writes a data model as a single-sheet binary worksheet file. BiffWriter collects little-endian
 * records in a byte buffer and hands it to the device about every 64 KiB and at the end. TDS2Excel
 * fetches every row of the model, checks the row limit, then walks the cells row by row and picks
 * a record for each value. The walk follows a fixed order: the opening records, an optional
 * caption row, the data cells, then the closing record. m_row and m_col track the current cell
 * between calls.
 */
#include "backdesk/analysis/tds2excel.h"

#include "common/ansitext.h"
#include "common/moneytext.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <cstring>

namespace {

// Appends the two bytes of v, low byte first; put32 does the same with four bytes.
void put16(std::string &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void put32(std::string &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// "yyyy-MM-dd" without the general formatter: a sheet may hold a date per row.
QString isoDate(QDate d)
{
    int y, m, day;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999)
        return d.toString(Qt::ISODate);
    const char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10),
                           '-', char('0' + m / 10), char('0' + m % 10), '-', char('0' + day / 10), char('0' + day % 10)};
    return QString::fromLatin1(text, 10);
}

QString dateText(const QDateTime &dt)
{
    // An exact midnight counts as a plain date, so 2012-03-05 00:00:00 is written as "2012-03-05".
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Records are gathered and handed to the device in blocks: a sheet has a
// record per cell.
constexpr qsizetype kBlock = 1 << 16;

}  // namespace

BiffWriter::~BiffWriter() = default;

void BiffWriter::head(quint16 type, quint16 length)
{
    put16(m_buf, type);
    put16(m_buf, length);
}

void BiffWriter::cellHead(quint16 type, quint16 length, quint16 row, quint16 col, quint16 format)
{
    head(type, length);
    put16(m_buf, row);
    put16(m_buf, col);
    put16(m_buf, format);
}

void BiffWriter::flush()
{
    if (m_buf.empty())
        return;
    // The buffer is cleared even after a short write, so a later flush cannot send those bytes
    // again.
    const qint64 n = m_out->write(m_buf.data(), qint64(m_buf.size()));
    const bool whole = n == qint64(m_buf.size());
    m_buf.clear();
    if (!whole)
        throw ExportError(m_out->errorString());
}

void BiffWriter::done()
{
    // The buffer is only checked after a whole record is added, so a block can run past kBlock by
    // up to one record.
    if (qsizetype(m_buf.size()) >= kBlock)
        flush();
}

void BiffWriter::begin()
{
    // The opening record, with 8 bytes of body, marks the stream as a worksheet.
    head(0x0809, 8);
    put16(m_buf, 0x0000);  // version
    put16(m_buf, 0x0010);  // worksheet
    put16(m_buf, 0x0000);
    put16(m_buf, 0x0000);
    // The code page of the text cells (GBK); without it readers take them
    // for Latin-1 and show Chinese garbled.
    head(0x0042, 2);
    put16(m_buf, 936);
    done();
}

void BiffWriter::text(quint16 row, quint16 col, const QString &text)
{
    // The record's length is 16 bits: 8 bytes of head, then the text.
    constexpr int kMaxText = 0xFFFF - 8;
    // An encoding longer than the 16-bit length allows is encoded again from the cut text. The
    // record length is 8 plus the text bytes, and a 2-byte text length comes before the bytes.
    QByteArray bytes = ansi::encode(text);
    if (bytes.size() > kMaxText)
        bytes = ansi::encode(ansi::cut(text, kMaxText));
    cellHead(0x0204, quint16(8 + bytes.size()), row, col, 0x0000);
    put16(m_buf, quint16(bytes.size()));
    m_buf.append(bytes.constData(), size_t(bytes.size()));
    done();
}

void BiffWriter::integer(quint16 row, quint16 col, qint64 value)
{
    // The packed form keeps the number in the upper 30 bits.
    if (value < -(qint64(1) << 29) || value >= (qint64(1) << 29)) {
        number(row, col, double(value));
        return;
    }
    cellHead(0x027E, 10, row, col, 0x0000);
    // Times 4 puts the number in the upper 30 bits, and the 2 sets the integer flag with the
    // divide-by-100 flag clear. For example, 5 is stored as 22. Values outside ±2^29 were sent to
    // number() above.
    put32(m_buf, quint32(qint32(value) * 4 + 2));
    done();
}

void BiffWriter::number(quint16 row, quint16 col, double value)
{
    cellHead(0x0203, 14, row, col, 0x0000);
    quint64 bits;
    static_assert(sizeof bits == sizeof value);
    // The double's bit pattern is copied unchanged and then written low byte first.
    std::memcpy(&bits, &value, sizeof bits);
    char c[8];
    qToLittleEndian(bits, c);
    m_buf.append(c, 8);
    done();
}

void BiffWriter::blank(quint16 row, quint16 col)
{
    cellHead(0x0201, 6, row, col, 0x0017);
    done();
}

void BiffWriter::end()
{
    // The closing record has no body. Until end() runs, the last records may still be in the
    // buffer and not on the device.
    head(0x000A, 0);
    flush();
}

void TDS2Excel::SaveAs(const QString &fileName, bool withTitles)
{
    QFile f(fileName);
    // Any existing file is removed first; if removal fails, nothing is written.
    if (f.exists() && !f.remove())
        throw ExportError(f.errorString());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExportError(f.errorString());
    // When write throws, the file keeps what was flushed before the error.
    write(&f, withTitles);
    if (!f.flush())
        throw ExportError(f.errorString());
    f.close();
}

void TDS2Excel::write(QIODevice *out, bool withTitles)
{
    BiffWriter w(out);
    // The position is reset so the same object can write more than once.
    m_row = 0;
    m_col = 0;
    const int fields = m_model->columnCount();
    // Rows are fetched before counting; otherwise rowCount would give only the rows loaded so far.
    while (m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    const int rows = m_model->rowCount();
    // Row numbers are 16 bits; a sheet of this format ends at 65536 rows.
    if (rows + (withTitles ? 1 : 0) > 0x10000)
        throw ExportError(QStringLiteral("行数超过工作表的上限 65536 行"));
    w.begin();
    if (withTitles) {
        for (int c = 0; c < fields; ++c) {
            w.text(m_row, m_col, m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            advance(fields);
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < fields; ++c) {
            // Values come from the edit role, so money columns arrive as raw numbers rather than
            // display texts. Columns without a setKind entry use Auto.
            cell(w, m_model->data(m_model->index(r, c), Qt::EditRole), m_kinds.value(c, Kind::Auto));
            advance(fields);
        }
    }
    w.end();
}

void TDS2Excel::advance(int fieldCount)
{
    if (++m_col < fieldCount)
        return;
    m_col = 0;
    ++m_row;
}

void TDS2Excel::cell(BiffWriter &w, const QVariant &v, Kind kind)
{
    // A null value always gives an empty cell, whatever the column's kind.
    if (v.isNull()) {
        w.blank(m_row, m_col);
        return;
    }
    const int type = v.metaType().id();
    if (kind == Kind::Auto) {
        switch (type) {
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
        case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::SChar: case QMetaType::UChar:
            kind = Kind::Integer;
            break;
        case QMetaType::Double: case QMetaType::Float:
            kind = Kind::Float;
            break;
        case QMetaType::Bool:
            kind = Kind::YesNo;
            break;
        case QMetaType::QDate: case QMetaType::QDateTime:
            kind = Kind::DateTime;
            break;
        default:
            kind = Kind::Text;
        }
    }
    switch (kind) {
    case Kind::Integer:
        w.integer(m_row, m_col, v.toLongLong());
        return;
    case Kind::Float:
        w.number(m_row, m_col, v.toDouble());
        return;
    // A QString goes through MoneyFromText. Anything else is read as the raw count, so at
    // ten-thousandths the raw 12345000 becomes 1234.5.
    case Kind::Money: {
        // The file format holds a double; the yuan value is made only here.
        const Money m = type == QMetaType::QString ? MoneyFromText(v.toString()) : Money::fromRaw(v.toLongLong());
        w.number(m_row, m_col, double(m.raw()) / double(Money::kScale));
        return;
    }
    case Kind::YesNo:
        w.text(m_row, m_col, v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    case Kind::DateTime: {
        // A plain date needs no time zone: it is written as it is.
        if (type == QMetaType::QDate) {
            w.text(m_row, m_col, isoDate(v.toDate()));
            return;
        }
        QDateTime dt;
        // Text is tried first as date and time, then as a date alone (midnight). Text that neither
        // pattern parses is written unchanged as text.
        if (type == QMetaType::QDateTime)
            dt = v.toDateTime();
        else {
            const QString s = v.toString();
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!dt.isValid())
                dt = QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).startOfDay();
            if (!dt.isValid()) {
                w.text(m_row, m_col, s);
                return;
            }
        }
        w.text(m_row, m_col, dateText(dt));
        return;
    }
    case Kind::Text:
    case Kind::Auto:
        w.text(m_row, m_col, v.toString());
        return;
    }
}
