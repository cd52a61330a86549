/*
 * Turns the bytes of an interface file into rows of values, one per column of the interface
 * definition. sourceLines decodes and splits the bytes; its lines then go to readFixedWidth, which
 * cuts by GBK byte position, or to readDelimited, which cuts with splitDelimited. Cells are
 * checked against the kind of their column, by columnValue or numberOf. Reading is all or nothing:
 * the first bad cell drops the rows gathered so far and leaves its messages in the ReadFailure.
 */
#include "closing/textsource.h"

#include "platform/money/decimal.h"
#include "platform/text/gbktext.h"
#include "shell/statustexts.h"

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

namespace jkmsg {
QString setupError()
{
    return u" 接口设置错误，请修改  ！"_s;
}
QString lengthCheck()
{
    return u" 请检查工资项目的长度设置是否正确 ！"_s;
}
QString failure(const QString& lead, const Error& error)
{
    // The error's detail is preferred, and its general text stands in only when there is none.
    return shell::heldElsewhereOr(error, lead + (error.detail.isEmpty() ? error.text() : error.detail));
}
} // namespace jkmsg

namespace {

// Values of the working table hold at most 12 digits before the point.
const money::Decimal kLargest = money::Decimal::fromInt(999999999999LL);

// "设置错误(第n项…)" with the blanks the old messages carried.
QString setupMessage(int n, const QString& what, bool blanks)
{
    return u"设置错误(第"_s + QString::number(n) + u"项"_s + what + u")"_s + (blanks ? u"  "_s : QString());
}

// A number as numberText takes it, as a value.
std::optional<money::Decimal> numberOf(const QString& text)
{
    QString t = text.trimmed();
    // Commas go wherever they stand, so "1,234.50" is read as 1234.50.
    t.remove(u',');
    const std::optional<money::Decimal> d = money::Decimal::fromText(t);
    // The limit holds for both signs: 1000000000000 and -1000000000000 are both refused.
    if (!d || t.isEmpty() || d->abs() > kLargest)
        return std::nullopt;
    return d;
}

} // namespace

// The result has two levels: nullopt means the text does not fit the column, while a null QVariant
// inside is a valid empty number. Numbers are returned as text.
std::optional<QVariant> columnValue(const QString& text, const ColumnKind& kind, bool emptyIsZero)
{
    if (kind.number) {
        // Blank text is settled first because numberText refuses it, and an empty cell would
        // otherwise stop the whole read.
        if (text.trimmed().isEmpty())
            return emptyIsZero ? QVariant(u"0"_s) : QVariant();
        const std::optional<QString> n = numberText(text);
        if (!n)
            return std::nullopt;
        return QVariant(*n);
    }
    // Length is counted in GBK bytes, so 基本工资 needs 8, not 4.
    if (text::ansiLen(text) > kind.length)
        return std::nullopt;
    return QVariant(text);
}

std::optional<QString> numberText(const QString& text)
{
    const std::optional<money::Decimal> d = numberOf(text);
    if (!d)
        return std::nullopt;
    return d->toString();
}

std::optional<QStringList> sourceLines(const QByteArray& bytes)
{
    // Checked before decoding, so an oversized file costs no conversion.
    if (bytes.size() > limits::kFileBytes)
        return std::nullopt;
    const QString text = text::decodeTextFile(bytes);
    QStringList lines;
    qsizetype from = 0;
    const qsizetype n = text.size();
    // Runs one step past the end so that a last line without a line break is still taken.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\n' && text[i] != u'\r')
            continue;
        const QString line = text.mid(from, i - from);
        if (text::ansiLen(line) > limits::kLineBytes)
            return std::nullopt;
        // Blank lines inside the text are kept, but nothing is added after a final break:
        // "a\n\nb\n" gives "a", "" and "b".
        if (i < n || !line.isEmpty())
            lines << line;
        // The one extra line leaves room for the heading that readDelimited skips. Blank lines
        // count too.
        if (lines.size() > limits::kRows + 1)
            return std::nullopt;
        // \r\n is one break. Without this step each such line would be followed by an empty one.
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    return lines;
}

// Every line that is not empty is data here, the first included. kinds runs parallel to
// def.columns.
std::optional<StagedRows> readFixedWidth(const QStringList& lines, const InterfaceDef& def,
                                         const QList<ColumnKind>& kinds, ReadFailure& failure)
{
    StagedRows rows;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        // A line of ASCII alone has a byte per character: its pieces are cut
        // by position, without measuring each character's GBK width.
        bool ascii = true;
        for (const QChar ch : line)
            if (ch.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        const int bytes = ascii ? int(line.size()) : text::ansiLen(line);
        QVariantList row;
        row.reserve(def.columns.size());
        for (int i = 0; i < def.columns.size(); ++i) {
            const InterfaceColumn& c = def.columns[i];
            const int n = i + 1;
            // Positions count from 1, and a short line is refused, not padded. These two checks
            // also keep the cut below within the line, which sliced requires.
            if (c.start > bytes || c.start < 1) {
                failure.messages = {setupMessage(n, u"起始位置超长"_s, true)};
                return std::nullopt;
            }
            // Last byte of the piece: start 5 and length 8 end at 12, so a line of 10 bytes fails
            // the next check.
            const int end = c.start + c.length - 1;
            if (end > bytes || c.length < 1) {
                failure.messages = {setupMessage(n, u"起始位置加总长度超长"_s, false)};
                return std::nullopt;
            }
            // Outside ASCII the piece is the right c.length bytes of the first end bytes; for
            // start 5 and length 8, the last 8 of 12.
            const QString text = ascii ? QStringView(line).sliced(c.start - 1, c.length).trimmed().toString()
                                       : text::ansiRight(text::ansiLeft(line, end), c.length).trimmed();
            const int decimals = c.decimals.value_or(0);
            if (kinds.value(i).number && !text.isEmpty()) {
                // Read once: the number as numberText takes it, then its implied
                // decimals applied once, here: the stored value is the amount.
                const std::optional<money::Decimal> d = numberOf(text);
                if (!d) {
                    failure.messages = {jkmsg::setupError()};
                    return std::nullopt;
                }
                // With two implied decimals "12345" becomes 123.45. Where bDot is set the figure
                // is taken as written. The size limit was applied to the digits before this
                // scaling.
                if (!def.format.bDot && decimals > 0)
                    row << (*d * money::Decimal::fromUnscaled(1, std::min(decimals, 18))).toString();
                else
                    row << d->toString();
                continue;
            }
            // Reached by text columns and by blank numbers, which become null here and not "0".
            const std::optional<QVariant> v = columnValue(text, kinds.value(i), false);
            if (!v) {
                failure.messages = {jkmsg::setupError()};
                return std::nullopt;
            }
            row << *v;
        }
        rows << row;
    }
    return rows;
}

// Always gives at least one field, and a trailing separator gives an empty last one: "a," has two.
// A closing mark cannot be escaped; the first one found ends the field.
QList<DelimitedField> splitDelimited(QStringView line, QChar separator, QChar open, QChar close)
{
    QList<DelimitedField> fields;
    qsizetype pos = 0;
    const qsizetype n = line.size();
    while (true) {
        DelimitedField f;
        qsizetype first = pos;
        // Blanks before an opening mark are passed over, unless the blank is itself the separator.
        while (first < n && line[first].isSpace() && line[first] != separator)
            ++first;
        qsizetype next = line.indexOf(separator, pos);
        if (first < n && line[first] == open) {
            f.enclosed = true;
            const qsizetype end = line.indexOf(close, first + 1);
            if (end < 0) {
                f.closed = false;
                // An unclosed field ends at the next separator, so the fields after it still keep
                // their numbers.
                f.text = (next < 0 ? line.mid(pos) : line.mid(pos, next - pos)).toString().trimmed();
            } else {
                f.text = line.mid(first + 1, end - first - 1).toString().trimmed();
                // The separator is sought again behind the closing mark, so "a,b",c gives a,b and
                // c. Anything between mark and separator is left out of text but stays in raw.
                next = line.indexOf(separator, end + 1);
            }
        } else {
            f.text = (next < 0 ? line.mid(pos) : line.mid(pos, next - pos)).toString().trimmed();
        }
        f.raw = (next < 0 ? line.mid(pos) : line.mid(pos, next - pos)).toString();
        fields << f;
        if (next < 0)
            break;
        pos = next + 1;
    }
    return fields;
}

// Unlike readFixedWidth, it finds columns by field number and does not use their decimals.
std::optional<StagedRows> readDelimited(const QStringList& lines, const InterfaceDef& def,
                                        const QList<ColumnKind>& kinds, ReadFailure& failure)
{
    static const QChar separators[] = {u',', u'|', u';'};
    static const QChar opens[] = {u'"', u'\'', u'(', u'[', u'{'};
    static const QChar closes[] = {u'"', u'\'', u')', u']', u'}'};
    // A setting out of range takes the nearest choice: 7 gives the semicolon.
    const QChar separator = separators[std::clamp(def.format.iFGF, 0, 2)];
    const int pair = std::clamp(def.format.iKF, 0, 4);
    // The length hint always comes first, followed by the particular message.
    const auto fail = [&](const QString& message) {
        failure.messages = {jkmsg::lengthCheck(), message};
        return std::nullopt;
    };
    StagedRows rows;
    // Starts at 1 because the first line is taken as a heading; a file with that line alone gives
    // no rows, but no failure.
    for (int l = 1; l < lines.size(); ++l) {
        const QString& line = lines[l];
        if (line.isEmpty())
            continue;
        const QList<DelimitedField> fields = splitDelimited(line, separator, opens[pair], closes[pair]);
        if (fields.size() > limits::kFields)
            return fail(jkmsg::setupError());
        QVariantList row;
        row.reserve(def.columns.size());
        for (int i = 0; i < def.columns.size(); ++i) {
            const InterfaceColumn& c = def.columns[i];
            const int n = i + 1;
            // strNum counts from 1 and need not follow the column order. A line with too few
            // fields stops the read.
            if (c.strNum < 1 || c.strNum > fields.size())
                return fail(setupMessage(n, u"字串序号不存在"_s, true));
            const DelimitedField& f = fields[c.strNum - 1];
            const ColumnKind kind = kinds.value(i);
            std::optional<QVariant> v;
            if (i == 0) {
                // A key that is not closed is no key at all.
                if (!f.closed)
                    return fail(jkmsg::setupError());
                v = columnValue(f.text, kind, false);
            } else if (kind.number) {
                // An unclosed number is judged by its raw text, opening mark included. A blank one
                // becomes "0", unlike in the key column.
                v = columnValue(f.closed ? f.text : f.raw.trimmed(), kind, true);
            } else {
                // An unclosed text field is stored as empty text and does not stop the read.
                v = columnValue(f.closed ? f.text : QString(), kind, false);
            }
            if (!v)
                return fail(jkmsg::setupError());
            row << *v;
        }
        rows << row;
    }
    return rows;
}

} // namespace wj::closing
