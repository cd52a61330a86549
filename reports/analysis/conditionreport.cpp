/*
 * Turns the operator's choice of columns and condition rows into a filter, and the filter into the
 * month grids of the three reports. ConditionColumnChoice and conditionFields work on a
 * ConditionSource, which ties titles, table rows, items and rights together.
 * ConditionReport::confirm compiles the rows, then either checks the detail's work table or has
 * the store build a pair of result tables. The grid methods come after a Ready outcome: the
 * summary and statistics read a result table by name, the detail reads the work table again with
 * the condition that confirm handed back.
 */
#include "reports/analysis/conditionreport.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "reports/analysis/conditionreportstore.h"
#include "shell/texthelpers.h"

#include <QRandomGenerator>

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

const QString kDept = u"部门"_s;
const QString kGrade = u"人员类别"_s;
const QString kCount = u"人数"_s;
const QString kTotal = u"合计"_s;
const QString kAnd = u"且"_s;
const QString kOr = u"或"_s;

// A null expression reads as an empty string, so it matches none of the fixed names it is compared
// with.
QString expressionOf(const WjbColumn& column)
{
    return column.expression.isNull() ? QString() : column.expression.toString();
}

// BlankZeroCells: what a right-aligned cell showing zero becomes.
QString blankZero(const QString& text)
{
    // Only these two spellings are blanked; a zero written with other decimals, such as 0.000,
    // stays visible.
    return text == u"0"_s || text == u"0.00"_s ? QString() : text;
}

// The double serves sorting only, while cell texts are made from the Decimal. No value gives an
// invalid QVariant, which keeps an empty cell distinct from a zero.
QVariant sortValue(const std::optional<Decimal>& value)
{
    return value ? QVariant(value->toDouble()) : QVariant();
}

// Every refusal carries the same text for the operator; why tells the cases apart.
Error invalidCondition(const QString& why)
{
    return Error{ErrorKind::Invalid, kInvalidConditionText, why};
}

} // namespace

int conditionTableId(ConditionReportKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later. Detail leaves the switch and takes the return below.
    switch (kind) {
    case ConditionReportKind::Summary:
        return 6;
    case ConditionReportKind::Statistics:
        return 7;
    case ConditionReportKind::Detail:
        break;
    }
    return 8;
}

int ConditionSource::rowOfTitle(const QString& title) const
{
    // The comparison is exact and the first match wins, so rows that repeat a title all resolve to
    // the same column.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].title == title)
            return int(i);
    return -1;
}

// Two independent checks must both pass: the operator's right to the item the title names, and the
// build's column rights. The row must be a valid index into columns.
bool ConditionSource::permitted(int row) const
{
    const QString& title = columns.at(row).title;
    if (const CatalogItem* item = items.byName(title); item && !itemRights.contains(item->id))
        return false;
    // ColAuthFind selects the entry that ColAuthAllowed then reads, so this const method searches
    // a copy. A title the map does not hold counts as allowed.
    ColumnRights map = rights;
    return !map.ColAuthFind(title) || map.ColAuthAllowed();
}

const CatalogItem* ConditionSource::numberItem(const QString& name) const
{
    // Being in the catalog is not enough: the item must have style 0 and belong to the category,
    // or it can be neither summed nor averaged.
    const CatalogItem* item = items.byName(name);
    return item && item->style == 0 && items.inCategory(item->id) ? item : nullptr;
}

QList<int> ConditionColumns::itemIds() const
{
    // Ids come out in order of first use and without repeats, so two columns that sum the same
    // item ask for it once.
    QList<int> ids;
    for (const ConditionColumn& c : chosen)
        for (const ExpressionTerm& t : c.terms)
            if (!ids.contains(t.itemId))
                ids << t.itemId;
    return ids;
}

ConditionColumnChoice::ConditionColumnChoice(ConditionSource source)
    : m_source(std::move(source))
{
    // offered() reads m_source, so it runs in the body, after the source has been moved in. The
    // right-hand list starts empty.
    m_list1 = offered();
}

QList<ChoiceEntry> ConditionColumnChoice::offered() const
{
    QList<ChoiceEntry> out;
    for (qsizetype i = 0; i < m_source.columns.size(); ++i) {
        const QString expression = expressionOf(m_source.columns[i]);
        // A continue inside this switch skips the row in the enclosing loop, while a break goes on
        // to the rights check. The summary recognises its grouping columns by expression, so a
        // renamed caption is still left out.
        switch (m_source.kind) {
        case ConditionReportKind::Summary:
            // Always the grouping, never a choice.
            if (expression == kDept || expression == kGrade)
                continue;
            break;
        case ConditionReportKind::Detail:
            // Always the leading column.
            if (i == 0)
                continue;
            break;
        case ConditionReportKind::Statistics:
            break;
        }
        if (!m_source.permitted(int(i)))
            continue;
        ColumnRights map = m_source.rights;
        const QString& title = m_source.columns[i].title;
        out << ChoiceEntry{title, map.ColAuthFind(title) ? map.ColAuthColNum() : -1, int(i)};
    }
    return out;
}

namespace {

// Walks the list rather than the selection, so the order of the selected positions does not matter
// and positions outside the list are ignored. With A, B, C and the selection 2, 0, A and then C
// are appended to the other list and B stays.
void moveSelected(QList<ChoiceEntry>& from, QList<ChoiceEntry>& to, const QList<int>& selected)
{
    QList<ChoiceEntry> kept;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (selected.contains(int(i)))
            to << from[i];
        else
            kept << from[i];
    }
    from = kept;
}

} // namespace

void ConditionColumnChoice::moveRight(const QList<int>& selected)
{
    moveSelected(m_list1, m_list2, selected);
}

void ConditionColumnChoice::moveLeft(const QList<int>& selected)
{
    moveSelected(m_list2, m_list1, selected);
}

void ConditionColumnChoice::moveAllRight()
{
    // The right list is rebuilt from the table instead of appended to, which drops any order that
    // single moves had produced.
    m_list1.clear();
    m_list2 = offered();
}

void ConditionColumnChoice::moveAllLeft()
{
    m_list2.clear();
    m_list1 = offered();
}

ConditionColumnChoice::Buttons ConditionColumnChoice::buttons(bool anySelected1, bool anySelected2) const
{
    Buttons b;
    b.right = anySelected1 && !m_list1.isEmpty();
    b.allRight = !m_list1.isEmpty();
    b.left = anySelected2 && !m_list2.isEmpty();
    b.allLeft = !m_list2.isEmpty();
    b.confirm = !m_list2.isEmpty();
    return b;
}

// Resolves each chosen title to its table row and settles what is read for it. The result keeps
// the order of list 2, which becomes the column order of the grids.
ConditionColumns ConditionColumnChoice::confirm() const
{
    const ConditionSource& s = m_source;
    ConditionColumns out;
    out.kind = s.kind;
    // The first row of each expression gives its title.
    for (const WjbColumn& c : s.columns)
        if (expressionOf(c) == kDept) {
            out.deptTitle = c.title;
            break;
        }
    for (const WjbColumn& c : s.columns)
        if (expressionOf(c) == kGrade) {
            out.gradeTitle = c.title;
            break;
        }
    // The aggregate of the leading column is None because the detail reads raw cells. With an
    // empty table, first keeps its column of -1.
    if (!s.columns.isEmpty())
        out.first = ConditionColumn{s.columns[0].title, 0, ConditionColumn::Aggregate::None, {}, s.columns[0].width};

    for (const ChoiceEntry& e : m_list2) {
        // A repeated title is the first row's column.
        const int row = s.rowOfTitle(e.title);
        ConditionColumn c;
        c.title = e.title;
        c.column = row;
        c.width = row >= 0 ? s.columns[row].width : 0;
        // The summary takes its items from the row's expression, the statistics from the title
        // itself. The detail sets no aggregate, as its values come straight from the work table.
        if (s.kind == ConditionReportKind::Summary) {
            if (e.title == kCount) {
                c.aggregate = ConditionColumn::Aggregate::Count;
            } else if (row >= 0) {
                // Only terms that name number items of the category are kept. When none is left,
                // or the expression does not translate to a number, the aggregate stays None and
                // the column shows empty cells.
                const Translation t = TranslateDetailExpression(s.items, expressionOf(s.columns[row]));
                if (t.ok && t.kind == ColumnKind::Number)
                    for (const ExpressionTerm& term : t.terms)
                        if (term.itemId > 0 && s.numberItem(term.word))
                            c.terms << term;
                if (!c.terms.isEmpty())
                    c.aggregate = ConditionColumn::Aggregate::Sum;
            }
        } else if (s.kind == ConditionReportKind::Statistics) {
            if (const CatalogItem* item = s.numberItem(e.title)) {
                ExpressionTerm term;
                term.word = item->name;
                term.itemId = item->id;
                c.terms << term;
                c.aggregate = ConditionColumn::Aggregate::Sum;
            }
        }
        out.chosen << c;
    }
    return out;
}

QStringList ConditionField::operators() const
{
    // Text fields are compared for equality only. compileConditions checks against this same list,
    // so an operator added here also needs an entry in its table.
    if (text)
        return {u"="_s, u"<>"_s};
    return {u"="_s, u">"_s, u"<"_s, u">="_s, u"<="_s, u"<>"_s};
}

QList<ConditionField> conditionFields(const ConditionSource& source)
{
    QList<ConditionField> out;
    // The two fixed fields keep the defaults of ConditionField: column -1, text and a longest of
    // 20. They therefore offer only equal and not equal.
    const auto fixed = [&](const QString& title) {
        ConditionField f;
        f.title = title;
        f.kind = title == kDept ? ConditionField::Kind::Dept : ConditionField::Kind::Grade;
        out << f;
    };
    // The statistics and the detail get both fixed fields first and without a rights check. In the
    // summary they appear at their own place in the table and only when permitted.
    if (source.kind != ConditionReportKind::Summary) {
        fixed(kDept);
        fixed(kGrade);
    }
    for (qsizetype i = 0; i < source.columns.size(); ++i) {
        const QString& title = source.columns[i].title;
        if (source.kind == ConditionReportKind::Summary && title == kCount)
            continue;
        if (source.kind == ConditionReportKind::Detail && (title == u"人员编号"_s || title == u"姓名"_s))
            continue;
        if (!source.permitted(int(i)))
            continue;
        if (source.kind == ConditionReportKind::Summary && (title == kDept || title == kGrade)) {
            fixed(title);
            continue;
        }
        ConditionField f;
        f.title = title;
        // What the row stands for is the first row of its title.
        f.column = source.rowOfTitle(title);
        const int width = source.columns[f.column].width;
        f.text = source.built.value(f.column).kind != ColumnKind::Number;
        if (f.text)
            f.longest = source.kind == ConditionReportKind::Detail ? 20 : width + 2;
        else
            f.longest = width;
        out << f;
    }
    return out;
}

// Checks and translates the rows in one pass that builds the display text and the filter side by
// side. The first bad row ends the pass with an error, and nothing partial is returned.
Result<CompiledConditions> compileConditions(const ConditionSource& source, const QList<ConditionField>& fields,
                                             const ConditionRows& rows)
{
    using db::CompareOp;
    using db::Condition;
    static const QHash<QString, CompareOp> ops = {
        {u"="_s, CompareOp::Equal},        {u"<>"_s, CompareOp::NotEqual},      {u">"_s, CompareOp::Greater},
        {u"<"_s, CompareOp::Less},         {u">="_s, CompareOp::GreaterOrEqual}, {u"<="_s, CompareOp::LessOrEqual},
    };
    const bool detail = source.kind == ConditionReportKind::Detail;
    CompiledConditions out;
    // AND binds tighter than OR: each OR opens a new group.
    QList<QList<Condition>> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ConditionRow& row = rows[i];
        // An incomplete row is skipped together with its connector and is not an error; five empty
        // rows give an empty display text.
        if (!row.complete())
            continue;
        // The first field with the title is taken. A table column that shares a title with a fixed
        // field therefore yields to the fixed one, which conditionFields lists earlier for the
        // statistics and the detail.
        const auto field = std::find_if(fields.cbegin(), fields.cend(),
                                        [&](const ConditionField& f) { return f.title == row.field; });
        if (field == fields.cend())
            return invalidCondition(u"no field "_s + row.field);
        // This check also protects the lookup in ops below, which would silently return a default
        // for an unknown operator.
        if (!field->operators().contains(row.op))
            return invalidCondition(u"no operator "_s + row.op);
        const std::optional<Decimal> number = field->text ? std::nullopt : Decimal::fromText(row.value);
        if (!field->text && !number)
            return invalidCondition(u"not a number: "_s + row.value);
        // Anything other than 或 counts as 且, an empty connector included.
        const QString connector = row.connector == kOr ? kOr : kAnd;
        if (i > 0)
            out.TJstr += u" '"_s + connector + u"' "_s;
        out.TJstr += row.field + row.op + row.value;

        const CompareOp op = ops.value(row.op);
        Condition term;
        switch (field->kind) {
        // Lower departments share the leading characters of the code above them. With code 01,
        // equal takes 01 and 0102 alike; not equal compares the first two characters with 01 and
        // so keeps both out.
        case ConditionField::Kind::Dept:
            // A name not chosen from the list names no department.
            // "<>" keeps out the department and those below it: the code's length of
            // leading characters differs.
            if (!row.deptCode.isEmpty())
                term = op == CompareOp::Equal
                           ? Condition::startsWith(u"cDept_Num"_s, row.deptCode)
                           : Condition::compare(deptPrefixKey(int(row.deptCode.size())), CompareOp::NotEqual,
                                                row.deptCode);
            break;
        case ConditionField::Kind::Grade:
            term = Condition::compare(u"cPsnGrd"_s, op, row.value);
            break;
        case ConditionField::Kind::Column:
            // The detail filters the work table's C_n column. The other two reports filter the
            // item's own column, and a title that names no item of the category yields no term.
            if (detail) {
                const QString column = u"C_"_s + QString::number(field->column);
                term = Condition::compare(column, op, row.value);
                // An empty cell counts as 0.
                if (number && number->isZero())
                    term = Condition::any({term, Condition::compare(column, CompareOp::IsEmpty, {})});
            } else if (const CatalogItem* item = source.items.byName(row.field);
                       item && source.items.inCategory(item->id)) {
                term = Condition::compare(db::ident::itemColumn(item->id), op, row.value);
            }
            break;
        }
        // Such a row still shows in TJstr but adds nothing to the filter.
        if (term.isEmpty())
            continue;
        // The first term opens a group whatever its connector is. Rows A, 且 B, 或 C give the groups
        // A B and C, read as (A and B) or C.
        if (groups.isEmpty() || connector == kOr)
            groups.append(QList<Condition>());
        groups.last() << term;
    }
    // Without a complete first row, the text starts with the connector of a later row. Cutting
    // four characters removes the leading space, the connector and both its quotes; on an empty
    // text the cut does nothing.
    if (!rows[0].complete())
        out.TJstr = out.TJstr.mid(4);
    QList<Condition> any;
    for (const QList<Condition>& g : groups)
        any << Condition::all(g);
    out.filter = Condition::any(any);
    return out;
}

bool acceptValueKey(const ConditionField& field, const QString& box, int caret, QChar key)
{
    if (key == QChar(0x08))
        return true;
    // A text box is limited by length alone. A number box keeps two places of longest back from
    // its whole part, so a longest of 8 allows six whole digits.
    const int longest = field.longest;
    if (field.text)
        return box.size() < longest;
    // isDigit also accepts digits of other scripts, so the range check limits the box to 0 to 9.
    if (key.isDigit() && key.unicode() < 0x80) {
        const qsizetype point = box.indexOf(u'.');
        if (point < 0)
            return box.size() < longest - 2;
        // The caret decides which side of the point is growing. With longest 8 and 123.45 in the
        // box, a digit at the end is refused because two decimals are there, while one at caret 1
        // is taken because the point stands at 3, below 6.
        const bool fraction = box.size() - point - 1 < 2 || caret <= point;
        const bool whole = point < longest - 2 || caret > point;
        return fraction && whole;
    }
    // One point is taken at any length; every other key, a minus sign included, is refused.
    if (key == u'.')
        return !box.contains(u'.');
    return false;
}

QString deptPrefixKey(int length)
{
    // Length 2 gives cDept_Num#2. deptPrefixLength must be able to read this form back, so the two
    // change together.
    return u"cDept_Num#"_s + QString::number(length);
}

int deptPrefixLength(const QString& key)
{
    static const QString lead = u"cDept_Num#"_s;
    if (!key.startsWith(lead))
        return 0;
    bool ok = false;
    const int n = key.mid(lead.size()).toInt(&ok);
    // Rebuilding the key and comparing it rejects other spellings of a number, such as
    // cDept_Num#03. Only 1 to 255 is accepted, so 0 can stand for "not such a key".
    return ok && n > 0 && n <= 255 && deptPrefixKey(n) == key ? n : 0;
}

QString conditionLine(const QString& TJstr)
{
    return u"条件："_s + TJstr;
}

QString printedConditionLine(const QString& line)
{
    const QString lead = u"条件："_s;
    // A line with nothing but blanks after the lead prints as 条件：无. A line without the lead is
    // returned unchanged.
    if (line.startsWith(lead) && line.mid(lead.size()).trimmed().isEmpty())
        return lead + u"无"_s;
    return line;
}

QString formatConditionCell(const Decimal& value, int decimals, bool count)
{
    if (count)
        return value.round(0).toString(0);
    if (decimals == 100)
        return value.toString();
    // Rounding happens on the Decimal, before the conversion to double, so binary error does not
    // decide a half. The clamp bounds only the rounding; FormatAmount receives decimals as given.
    return shell::FormatAmount(QVariant(value.round(std::clamp(decimals, 0, 6)).toDouble()), decimals).toString();
}

ConditionReport::ConditionReport(ConditionReportStore& store, ConditionSource source, std::function<quint32()> draw)
    : m_store(store)
    , m_source(std::move(source))
    , m_draw(std::move(draw))
{
    // bounded() yields 0 to 999999999, so adding 1 gives the range 1 to 10^9.
    if (!m_draw)
        m_draw = [] { return 1 + QRandomGenerator::global()->bounded(1000000000u); };
}

int ConditionReport::decimalsOf(const QString& name) const
{
    const CatalogItem* item = m_source.items.byName(name);
    return item ? item->decimals : 100;
}

// Runs from the cheapest check to the dearest: work table, conditions, then the search for rows.
// Tables are created only after the conditions have compiled, so a refused input leaves nothing to
// drop.
ConditionReport::Confirmed ConditionReport::confirm(const ConditionColumns& columns, const ConditionRows& rows,
                                                    const Context& context)
{
    Confirmed out;
    // Logs the cause and returns a copy of out marked Invalid. TJstr is already filled when the
    // failure comes after compiling.
    const auto invalid = [&](const Error& e, const QString& what) {
        logged(lcReports(), e, what);
        out.outcome = Outcome::Invalid;
        return out;
    };
    const bool detail = m_source.kind == ConditionReportKind::Detail;
    if (detail) {
        const Result<bool> any = m_store.workTableHasRows(context.workTable);
        if (!any.ok())
            return invalid(any.error(), u"reading the condition detail's work table"_s);
        if (!*any) {
            out.outcome = Outcome::EmptyWorkTable;
            return out;
        }
    }
    const Result<CompiledConditions> compiled = compileConditions(m_source, conditionFields(m_source), rows);
    if (!compiled.ok())
        return invalid(compiled.error(), u"compiling the conditions"_s);
    out.TJstr = compiled->TJstr;

    // The detail needs no result tables: it only asks whether a row matches and hands the filter
    // on for detailGrid to apply again.
    if (detail) {
        const Result<bool> matches = m_store.detailMatches(context.workTable, m_source.built, compiled->filter);
        if (!matches.ok())
            return invalid(matches.error(), u"checking the condition detail's conditions"_s);
        out.condition = compiled->filter;
        out.outcome = *matches ? Outcome::Ready : Outcome::NoMatch;
        return out;
    }

    const QString n = QString::number(m_draw());
    // The digit before the drawn number tells the pair apart: a summary that draws 42 gets
    // MyTJHZBTable142 and MyTJHZBTable242.
    const QString prefix = m_source.kind == ConditionReportKind::Summary ? u"MyTJHZBTable"_s : u"MyTJTJBTable"_s;
    const ResultTables names{prefix + u'1' + n, prefix + u'2' + n};
    // The items the columns sum and the conditions compare.
    QList<int> ids = columns.itemIds();
    // A condition may compare an item that no chosen column sums. Its column must still be in the
    // result tables, or the filter would name a column they do not have.
    for (const QString& column : compiled->filter.columns())
        if (const int id = db::ident::itemIdOfColumn(column); id > 0 && !ids.contains(id))
            ids << id;
    const Result<qint64> built =
        m_store.buildResultTables(names, context.giMonth, ids, compiled->filter,
                                  m_source.kind == ConditionReportKind::Statistics, context.depts);
    if (!built.ok()) {
        // Dropped on failure too, since the build may have stopped after creating the first of the
        // two.
        m_store.dropResultTables(names);
        return invalid(built.error(), u"building the condition report's result tables"_s);
    }
    if (*built == 0) {
        m_store.dropResultTables(names);
        out.outcome = Outcome::NoMatch;
        return out;
    }
    out.tables = names;
    out.outcome = Outcome::Ready;
    return out;
}

// Each row read holds the department, the person category and then the chosen columns in order,
// which is why column c of the grid belongs to chosen[c - 2].
Result<ConditionGrid> ConditionReport::summaryGrid(const ConditionColumns& columns, const QString& table, int month)
{
    Result<QList<QVariantList>> read = m_store.summaryMonth(table, columns.chosen, month);
    if (!read.ok())
        return read.error();
    QList<QVariantList> rows = std::move(read).value();
    // By department, then person category, in code-point order on both backends; Null first.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantList& a, const QVariantList& b) {
        for (int k = 0; k < 2; ++k) {
            if (a[k].isNull() != b[k].isNull())
                return a[k].isNull();
            const int c = QString::compare(a[k].toString(), b[k].toString());
            if (c != 0)
                return c < 0;
        }
        return false;
    });

    ConditionGrid g;
    g.headers << columns.deptTitle << columns.gradeTitle;
    g.right << false << false;
    // 100 marks a column without an item's decimals; the two grouping columns are text.
    g.decimals << 100 << 100;
    for (const ConditionColumn& c : columns.chosen) {
        g.headers << c.title;
        g.right << (c.aggregate != ConditionColumn::Aggregate::None);
        g.decimals << (c.aggregate == ConditionColumn::Aggregate::Count ? 0 : decimalsOf(c.title));
    }
    // 140 twips a character for a caption of the table's columns.
    for (const QString& h : g.headers) {
        const int row = m_source.rowOfTitle(h);
        g.widths << (row >= 0 ? 140 * m_source.columns[row].width : 0);
    }
    const int cols = int(g.headers.size());
    // An unset total means that no row had a number in the column, which is kept apart from a sum
    // of zero: both show blank, but only the zero has a sort value.
    QList<std::optional<Decimal>> totals(cols);
    for (const QVariantList& r : rows) {
        QStringList cells{r[0].toString(), r[1].toString()};
        QVariantList values{QVariant(), QVariant()};
        for (int c = 2; c < cols; ++c) {
            const ConditionColumn& col = columns.chosen[c - 2];
            const std::optional<Decimal> v = Decimal::fromVariant(r.value(c));
            if (!v || col.aggregate == ConditionColumn::Aggregate::None) {
                cells << QString();
                values << QVariant();
                continue;
            }
            // Sums the unrounded values. Two cells of 1.004 at two decimals each show 1.00, while
            // their total of 2.008 shows 2.01.
            totals[c] = totals[c].value_or(Decimal()) + *v;
            cells << blankZero(formatConditionCell(*v, g.decimals[c], col.aggregate == ConditionColumn::Aggregate::Count));
            values << sortValue(v);
        }
        g.cells << cells;
        g.values << values;
    }
    QStringList total{kTotal, QString()};
    QVariantList totalValues{QVariant(), QVariant()};
    for (int c = 2; c < cols; ++c) {
        const bool count = columns.chosen[c - 2].aggregate == ConditionColumn::Aggregate::Count;
        total << (totals[c] ? blankZero(formatConditionCell(*totals[c], g.decimals[c], count)) : QString());
        totalValues << sortValue(totals[c]);
    }
    g.cells << total;
    g.values << totalValues;
    g.totalRow = true;
    g.fixedCols = cols < 2 ? 1 : 2;
    return g;
}

// Gives one row for each chosen column, with its total and the average per person. The values read
// start with the number of persons, so the total of column i is at i + 1.
Result<ConditionGrid> ConditionReport::statisticsGrid(const ConditionColumns& columns, const QString& table,
                                                      int month)
{
    const Result<QVariantList> read = m_store.statisticsMonth(table, columns.chosen, month);
    if (!read.ok())
        return read.error();
    ConditionGrid g;
    g.headers = {u"工资项目"_s, u"总额"_s, u"人均数"_s};
    g.right = {false, true, true};
    g.widths = {2000, 2000, 2000};
    g.decimals = {100, 100, 100};
    g.fixedCols = 1;
    const qint64 persons = read->value(0).toLongLong();
    // With nobody in the month only the captions are returned, which also keeps the division below
    // from meeting a zero.
    if (persons <= 0)
        return g;
    const Decimal p = Decimal::fromInt(persons);
    const auto text = [](const Decimal& v, int d) {
        return v.isZero() ? QString() : formatConditionCell(v, d, false);
    };
    for (qsizetype i = 0; i < columns.chosen.size(); ++i) {
        const ConditionColumn& c = columns.chosen[i];
        // A missing total counts as zero, so its row stays in the grid with both amounts blank.
        const Decimal total = Decimal::fromVariant(read->value(i + 1)).value_or(Decimal());
        const Decimal average = total / p;
        const int d = decimalsOf(c.title);
        g.cells << QStringList{c.title, text(total, d), text(average, d)};
        g.values << QVariantList{QVariant(), total.toDouble(), average.toDouble()};
    }
    return g;
}

Result<ConditionGrid> ConditionReport::detailGrid(const ConditionColumns& columns, const db::Condition& condition,
                                                  const Context& context, int orderColumn, int month)
{
    // The leading column is no choice of step 1, so the rights were never asked about
    // it: a column the operator may not see is left out, caption and all.
    const int lead = columns.first.column;
    const bool leadShown = lead < 0 || lead >= m_source.columns.size() || m_source.permitted(lead);
    QList<ConditionColumn> shown;
    if (leadShown)
        shown << columns.first;
    shown += columns.chosen;
    // The store is asked for the columns in the order of shown, so position c means the same
    // column in the rows read, the headers and the totals.
    QList<int> numbers;
    for (const ConditionColumn& c : shown)
        numbers << c.column;
    const Result<QList<QVariantList>> read = m_store.detailMonth(context.workTable, numbers, m_source.built, condition,
                                                                 context.depts, month, orderColumn);
    if (!read.ok())
        return read.error();
    ConditionGrid g;
    const int cols = int(shown.size());
    for (const ConditionColumn& c : shown) {
        g.headers << c.title;
        g.right << (m_source.built.value(c.column).kind == ColumnKind::Number);
        // The decimals of the item the title's first row names.
        const int row = m_source.rowOfTitle(c.title);
        // Looks the item up by the row's expression and not by its caption, so a renamed column
        // keeps the item's decimals. An expression that is no single item name gives 100.
        g.decimals << (row >= 0 ? decimalsOf(expressionOf(m_source.columns[row])) : 100);
    }
    QList<std::optional<Decimal>> totals(cols);
    for (const QVariantList& r : *read) {
        QStringList cells;
        QVariantList values;
        for (int c = 0; c < cols; ++c) {
            const QVariant& raw = r.value(c);
            const std::optional<Decimal> v = Decimal::fromVariant(raw);
            const int d = g.decimals[c];
            const QString plain = v && g.right[c] ? v->toString() : raw.toString();
            const QString& header = g.headers[c];
            // The person's number and name are shown as read, without blanking zeros or adding
            // them up, even when the column is numeric.
            if (header == u"人员编号"_s || header == u"姓名"_s) {
                cells << plain;
                values << (g.right[c] ? sortValue(v) : QVariant());
                continue;
            }
            if (!g.right[c]) {
                // In a text column a zero is blanked only when the expression names an item with
                // decimals other than 0.
                cells << ((d != 0 && d != 100 && v && v->isZero()) ? QString() : plain);
                values << QVariant();
                continue;
            }
            // An empty cell still starts the total at zero, so a number column with rows always
            // has a total to sort by, even if it shows blank.
            if (v)
                totals[c] = totals[c].value_or(Decimal()) + *v;
            else
                totals[c] = totals[c].value_or(Decimal());
            if (d == 100)
                cells << blankZero(plain);
            else
                cells << ((!v || v->isZero()) ? QString() : formatConditionCell(*v, d, false));
            values << sortValue(v);
        }
        g.cells << cells;
        g.values << values;
    }
    QStringList total;
    QVariantList totalValues;
    for (int c = 0; c < cols; ++c) {
        const QString& header = g.headers[c];
        // A column has a total only if it is numeric, has had at least one row and is not the
        // person's number or name.
        const bool totalled = g.right[c] && totals[c] && header != u"人员编号"_s && header != u"姓名"_s;
        // The label takes the leading column's cell; without that column, the first cell that holds no total.
        if (c == 0 && (leadShown || !totalled)) {
            total << kTotal;
            totalValues << QVariant();
            continue;
        }
        total << (totalled && !totals[c]->isZero() ? formatConditionCell(*totals[c], g.decimals[c], false)
                                                   : QString());
        totalValues << (totalled ? sortValue(totals[c]) : QVariant());
    }
    g.cells << total;
    g.values << totalValues;
    g.totalRow = true;
    // The leading columns stay fixed: two of them from three columns on, otherwise one, so that at
    // least one column can scroll when there are two.
    g.fixedCols = cols < 3 ? 1 : 2;
    return g;
}

} // namespace wj::reports
