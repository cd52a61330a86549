/*
 * Moves a bank format between the stored columns and marker items and the text rows a form edits,
 * and holds the rules for editing those rows. The rowsOf functions turn values into cell texts,
 * and columnsOf and itemsOf turn them back. The checks report the first bad row or cell, or a list
 * of warnings, and change nothing. The edit functions run after a cell has changed and bring the
 * rest of the row into line, asking through a callback before content is dropped.
 */
#include "payout/bankformatform.h"

#include <algorithm>

#include "platform/text/gbktext.h"

#include <QRegularExpression>

namespace wj::payout::bankformat {

using namespace Qt::Literals::StringLiterals;

QList<DetailRow> defaultTemplate(int psnLen, int accountLen, const ItemSize& netPay, const QDate& today)
{
    const QString c = character();
    // Rows with a table and record take their content from the data; rows without carry a literal.
    // The entry date is such a literal: 15 March 2024 is stored as "20240315", which fills its
    // eight places.
    return {
        {u"单位编号"_s, c, u"10"_s, u"0"_s, u"1234934325"_s, {}, {}, {}, {}},
        {u"人员编号"_s, c, QString::number(psnLen), u"0"_s, u"人员编号"_s, u"WA_psn"_s, u"cPsn_Num"_s, c, {}},
        {u"账号"_s, c, QString::number(accountLen), u"0"_s, u"账号"_s, u"WA_psn"_s, u"cAccount"_s, c, {}},
        {u"金额"_s, numeric(), QString::number(netPay.length), QString::number(netPay.decimals), u"实发合计"_s,
         u"WA_WjData"_s, u"F_3"_s, numeric(), {}},
        {u"录入日期"_s, c, u"8"_s, u"0"_s, today.toString(u"yyyyMMdd"_s), {}, {}, {}, {}},
    };
}

QList<DetailRow> rowsOf(const QList<BankColumn>& columns)
{
    QList<DetailRow> rows;
    for (const BankColumn& col : columns) {
        const QString type = col.numeric() ? numeric() : character();
        // The type is given twice, as the column's type and as the type of the item it refers to.
        // An unset width becomes an empty cell, which columnsOf reads back as unset.
        rows.append({col.name, type, QString::number(col.length), QString::number(col.dot), col.content, col.table,
                     col.record, type, col.width ? QString::number(*col.width) : QString()});
    }
    return rows;
}

QList<LineRow> rowsOf(const QList<MarkerItem>& items)
{
    QList<LineRow> rows;
    for (const MarkerItem& m : items) {
        LineRow r;
        r.content = m.content;
        r.width = m.width ? QString::number(*m.width) : QString();
        r.side = m.side == 0 ? u"不补位"_s : m.side == 1 ? u"左补位"_s : u"右补位"_s;
        // The three states must stay apart: an unset code, code 0 and any other code. itemsOf
        // reads the last back as 1.
        r.fill = !m.fillChar ? u"无补位符"_s : *m.fillChar == 0 ? u"0"_s : u"空格"_s;
        r.table = m.table;
        r.record = m.record;
        rows.append(r);
    }
    return rows;
}

QList<BankColumn> columnsOf(const QList<DetailRow>& rows)
{
    QList<BankColumn> columns;
    for (const DetailRow& r : rows) {
        BankColumn c;
        c.name = r.name;
        c.type = r.type == numeric() ? 0 : 1;
        // Text that is no number converts to 0 here; nothing is refused at this point.
        c.length = r.length.toInt();
        c.dot = r.dot.trimmed().isEmpty() ? 0 : r.dot.toInt();
        c.content = r.content;
        c.table = r.table;
        // An empty table marks the row as a literal: its record is dropped and single is set.
        c.record = r.table.isEmpty() ? QString() : r.record;
        c.single = r.table.isEmpty();
        bool ok = false;
        const int width = r.width.toInt(&ok);
        if (ok)
            c.width = width;
        columns.append(c);
    }
    return columns;
}

QList<MarkerItem> itemsOf(const QList<LineRow>& rows, int locate)
{
    QList<MarkerItem> items;
    // Without a place at the start or end there is no marker line, so the rows are discarded and
    // the result is empty.
    if (locate != 1 && locate != 2)
        return items;
    for (const LineRow& r : rows) {
        MarkerItem m;
        // Each item carries the same place, so a reader may take it from the first one.
        m.locate = locate;
        m.sum = !r.table.isEmpty();
        m.content = r.content;
        if (m.sum) {
            m.table = r.table;
            m.record = r.record;
        }
        bool ok = false;
        const int width = r.width.trimmed().toInt(&ok);
        if (ok)
            m.width = width;
        // A text that is neither of the two known ones counts as filling behind.
        m.side = r.side == u"不补位"_s ? 0 : r.side == u"左补位"_s ? 1 : 2;
        if (r.fill == u"0"_s)
            m.fillChar = 0;
        else if (r.fill == u"空格"_s)
            m.fillChar = 1;
        items.append(m);
    }
    return items;
}

bool complete(const QList<DetailRow>& rows)
{
    return std::ranges::all_of(rows, [](const DetailRow& r) { return missingCell(r) < 0; });
}

// Returns the position of the first cell to complete, counted as in the template rows: name 0,
// type 1, length 2, decimals 3, content 4. Content is looked at first, so a wholly empty row
// reports 4. A complete row gives -1, which complete relies on; blank decimals are accepted.
int missingCell(const DetailRow& r)
{
    if (r.content.trimmed().isEmpty())
        return 4;
    if (r.length.trimmed().isEmpty())
        return 2;
    if (r.type.isEmpty())
        return 1;
    if (r.name.trimmed().isEmpty())
        return 0;
    return -1;
}

QList<LengthWarning> lengthWarnings(const QList<DetailRow>& rows, int psnLen, int accountLen,
                                    const std::function<std::optional<ItemSize>(const QString&)>& itemSize)
{
    QList<LengthWarning> out;
    for (int i = 0; i < rows.size(); ++i) {
        const DetailRow& r = rows[i];
        const int length = r.length.toInt();
        const int dot = r.dot.trimmed().isEmpty() ? 0 : r.dot.toInt();
        const QString& c = r.content;
        const auto itemChecks = [&](const QString& label, const ItemSize& size) {
            // Integer places and decimals are compared apart. An item of length 10 with 2 decimals
            // needs 8 integer places; a column of 9 with 2 offers 7 and is reported. One row can
            // give both warnings.
            if (size.length - size.decimals > length - dot)
                out.append({i, label + u"设置长度不够"_s, false});
            if (size.decimals > dot)
                out.append({i, label + u"小数位数长度不够"_s, true});
        };
        if (c == u"人员编号"_s) {
            if (psnLen > length)
                out.append({i, u"人员编号设置长度不够"_s, false});
        } else if (c == u"人员姓名"_s || c == u"序号"_s) {
            continue;
        } else if (c == u"账号"_s || c == u"帐号"_s) {
            if (length < accountLen)
                out.append({i, u"账号设置长度不够"_s, false});
        } else if (c == u"实发合计"_s) {
            itemChecks(u"实发合计"_s, itemSize(c).value_or(ItemSize{}));
        } else if (c == u"身份证号"_s) {
            if (length != 15 && length != 18)
                out.append({i, u"身份证长度不合规范长度"_s, false});
        } else if (!r.table.isEmpty()) {
            // An item whose size is unknown is passed over without a warning.
            if (const std::optional<ItemSize> size = itemSize(c))
                itemChecks(c, *size);
        } else if (text::ansiLen(c) > length) {
            // What remains is literal text, measured in GBK bytes against the column's length.
            out.append({i, c + u"设置长度不够"_s, false});
        }
    }
    return out;
}

int badBlankItem(const QList<LineRow>& rows)
{
    // Exactly one digit from 1 to 9 is allowed, so "空格[0]" and "空格[12]" are refused. The marker
    // line reads just that one digit.
    static const QRegularExpression valid(u"^空格\\[[1-9]\\]$"_s);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].content.startsWith(u"空格"_s) && !valid.match(rows[i].content).hasMatch())
            return i;
    return -1;
}

void typeEdited(DetailRow& row, const QString& oldType, const Ask& ask)
{
    if (row.type == oldType)
        return;
    if (!row.table.isEmpty()) {
        // When the user declines, the old type is put back and the rest of the row stays
        // untouched.
        if (!ask(u"参照内容可能丢失，确认改变吗 ！"_s)) {
            row.type = oldType;
            return;
        }
        row.length.clear();
        row.dot.clear();
        row.content.clear();
        row.table.clear();
        row.record.clear();
        // The row is emptied of its reference but keeps its name and the new type, so length and
        // content must be entered again.
        row.refType.clear();
    } else if (!row.content.isEmpty() && row.type == numeric()) {
        if (!ask(u"数据来源内容可能丢失，确认改变吗 ！"_s)) {
            row.type = oldType;
            return;
        }
        // A literal is dropped only on a change to numeric; a change to character keeps it without
        // asking.
        row.content.clear();
        row.dot = u"0"_s;
    }
    // A character column's decimals are 0, shown blank.
    if (row.type == character())
        row.dot.clear();
    else if (row.dot.isEmpty())
        row.dot = u"0"_s;
}

CellEdit lengthEdited(DetailRow& row)
{
    const int length = row.length.toInt();
    // Empty or unreadable text also converts to 0 and ends up here.
    if (length < 1) {
        row.length = u"1"_s;
        return {u"总长度不能为空或零！！ "_s, true};
    }
    if (row.type == numeric() && row.dot.toInt() >= length) {
        // The length just typed wins and the decimals give way: length 5 with 5 decimals leaves 4.
        row.dot = QString::number(length - 1);
        return {u"总长度与小数位数不符 "_s, false};
    }
    return {};
}

CellEdit decimalsEdited(DetailRow& row)
{
    if (row.dot.isEmpty())
        row.dot = u"0"_s;
    const int dot = row.dot.toInt();
    if (row.length.toInt() <= dot) {
        // Here the decimals just typed win and the length grows: 2 decimals in a length of 2 make
        // it 3.
        row.length = QString::number(dot + 1);
        return {u"总长度与小数位数不符 "_s, false};
    }
    return {};
}

void lineTextEdited(LineRow& row, const Ask& ask)
{
    // Agreeing keeps the reference; declining turns the row into plain text without fill. A row
    // without a table is not asked about.
    if (row.table.isEmpty() || ask(u"保留该项的参照项内容！"_s))
        return;
    row.width.clear();
    row.fill = u"无补位符"_s;
    row.table.clear();
    row.record.clear();
    row.side = u"不补位"_s;
}

CellEdit lineSideEdited(LineRow& row)
{
    if (row.side == u"不补位"_s) {
        row.width.clear();
        row.fill = u"无补位符"_s;
        return {};
    }
    // Only reported: the row keeps the chosen side, and width and filler are left for the user to
    // enter.
    if (row.width.isEmpty() || row.fill.isEmpty() || row.fill == u"无补位符"_s)
        return {u"如果选择补位，就必须有数据位数和补位符！"_s, false};
    return {};
}

} // namespace wj::payout::bankformat
