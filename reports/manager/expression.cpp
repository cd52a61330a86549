/*
 * Turns a column expression, item names and fixed words joined by plus and minus, into one SQL
 * select expression with its list of terms. An ItemCatalog, filled by read() or add(), answers
 * names and ids; termSql() looks up one word for the detail or summary layout, and translate()
 * splits the text, looks up its words in order and lets the first decide the column's kind. The
 * detail and summary functions differ only in the layout they pass, and the checks run the same
 * translation on the trimmed text.
 */
#include "reports/manager/expression.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

Result<ItemCatalog> ItemCatalog::read(db::SuiteDatabase& db, const QString& category)
{
    // The EXISTS test brings category membership along as the sixth column, so one query yields
    // the account's items with those of the category marked, and an item outside the category can
    // still be found by name.
    const Result<db::Rows> rows = db.rows(
        u"SELECT s.iWjItem_id, s.cSetWjItemName, s.iSetWjItemStyle, s.iSetWjItemLenth, s.iDecimal, "
        "CASE WHEN EXISTS (SELECT 1 FROM WA_WjItem w WHERE w.cWjGradeNum = ? AND w.iWjItem_id = s.iWjItem_id) "
        "THEN 1 ELSE 0 END FROM WA_WjtblSet s ORDER BY s.iWjItem_id"_s,
        {category});
    if (!rows.ok())
        return rows.error();
    ItemCatalog catalog;
    // A style other than 0 becomes 1, because the translation only tells number (0) from the rest.
    for (const QList<QVariant>& r : *rows)
        catalog.add({r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt() == 0 ? 0 : 1, r.value(3).toInt(),
                     r.value(4).toInt()},
                    r.value(5).toInt() != 0);
    return catalog;
}

void ItemCatalog::add(const CatalogItem& item, bool inCategory)
{
    m_byId.insert(item.id, item);
    // Names are unique; should two items share one, the first keeps it, as a lookup would find it.
    if (!m_byName.contains(item.name))
        m_byName.insert(item.name, item.id);
    if (inCategory)
        m_category.insert(item.id);
}

const CatalogItem* ItemCatalog::byName(const QString& name) const
{
    const auto it = m_byName.constFind(name);
    return it == m_byName.cend() ? nullptr : byId(*it);
}

// The pointer goes into the hash, so it holds only while the catalog lives and gets no further
// add().
const CatalogItem* ItemCatalog::byId(int id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &*it;
}

QList<int> ItemCatalog::categoryItems() const
{
    // QSet has no dependable order; sorting gives the ids ascending.
    QList<int> ids(m_category.cbegin(), m_category.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

FixedWord fixedWordOf(const QString& term)
{
    static const QHash<QString, FixedWord> words = {
        {u"人员编号"_s, FixedWord::PsnNum}, {u"姓名"_s, FixedWord::PsnName},   {u"部门"_s, FixedWord::Dept},
        {u"人员类别"_s, FixedWord::PsnGrade}, {u"人数"_s, FixedWord::PsnAmount}, {u"日期"_s, FixedWord::Date},
    };
    return words.value(term, FixedWord::None);
}

namespace {

enum class Layout
{
    Detail,
    Summary
};

TermSql termSql(const ItemCatalog& items, const QString& term, Layout layout)
{
    // Items are asked first, so an item named like a fixed word hides that word.
    if (const CatalogItem* item = items.byName(term)) {
        const QString column =
            layout == Layout::Detail ? db::ident::itemColumn(item->id) : db::ident::itemGroupColumn(item->id);
        return {true, item->style, column, item->id, FixedWord::None};
    }
    const FixedWord word = fixedWordOf(term);
    const bool detail = layout == Layout::Detail;
    switch (word) {
    case FixedWord::PsnName:
        // The summary has no names: its translation would name a column the fill cannot find.
        return detail ? TermSql{true, 1, u"WA_WjData.cPsn_Name"_s, 0, word} : TermSql{};
    case FixedWord::Dept:
        return {true, 1, u"Department.cDepName"_s, 0, word};
    case FixedWord::PsnNum:
        return detail ? TermSql{true, 1, u"WA_WjData.cPsn_Num"_s, 0, word} : TermSql{};
    case FixedWord::PsnGrade:
        return {true, 1, u"cPsnGrd"_s, 0, word};
    case FixedWord::PsnAmount:
        return detail ? TermSql{} : TermSql{true, 0, u"iPsnAmt"_s, 0, word};
    // The date word has no SQL of its own: it answers not found, as an unknown word does, and
    // translate() recognises it as a first term.
    case FixedWord::Date:
    case FixedWord::None:
        break;
    }
    return {};
}

Translation translate(const ItemCatalog& items, const QString& expression, Layout layout)
{
    // For "A+B-C-D" the first minus parts "A+B" from "C-D": A and B get sign 1, C and D sign -1.
    // In "A-B+C" the rest "B+C" is not split at its plus and is looked up as one name.
    const qsizetype minus = expression.indexOf(u'-');
    const QString plusPart = minus < 0 ? expression : expression.left(minus);
    const QString minusPart = minus < 0 ? QString() : expression.mid(minus + 1);
    if (plusPart.isEmpty())
        return {};
    QList<std::pair<QString, int>> words;
    for (const QString& w : plusPart.split(u'+'))
        words.append({w, 1});
    if (minus >= 0)
        for (const QString& w : minusPart.split(u'-'))
            words.append({w, -1});

    Translation t;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const auto& [word, sign] = words[i];
        const TermSql term = termSql(items, word, layout);
        if (i == 0) {
            if (term.found) {
                t.kind = term.style == 0 ? ColumnKind::Number : ColumnKind::Text;
                t.sql = term.sql;
            } else if (fixedWordOf(word) == FixedWord::Date) {
                t.kind = ColumnKind::Date;
            } else {
                return {};
            }
            t.terms.append({word, term.itemId, term.found ? term.fixed : FixedWord::Date, sign});
            continue;
        }
        // Nothing can follow a text or date column, and one unsuitable term fails the whole
        // expression: the fresh result drops the SQL and terms gathered so far.
        if (t.kind != ColumnKind::Number || !term.found || term.style != 0)
            return {};
        t.sql += (sign > 0 ? u"+"_s : u"-"_s) + term.sql;
        t.terms.append({word, term.itemId, term.fixed, sign});
    }
    t.ok = true;
    return t;
}

} // namespace

TermSql DetailTermSql(const ItemCatalog& items, const QString& term)
{
    return termSql(items, term, Layout::Detail);
}

TermSql SummaryTermSql(const ItemCatalog& items, const QString& term)
{
    return termSql(items, term, Layout::Summary);
}

Translation TranslateDetailExpression(const ItemCatalog& items, const QString& expression)
{
    return translate(items, expression, Layout::Detail);
}

Translation TranslateSummaryExpression(const ItemCatalog& items, const QString& expression)
{
    return translate(items, expression, Layout::Summary);
}

// Trimming touches only the ends: a blank beside a plus or minus stays part of the name looked up.
// The translate functions themselves do not trim.
bool CheckDetailExpression(const ItemCatalog& items, const QString& expression)
{
    return TranslateDetailExpression(items, expression.trimmed()).ok;
}

bool CheckSummaryExpression(const ItemCatalog& items, const QString& expression)
{
    return TranslateSummaryExpression(items, expression.trimmed()).ok;
}

bool IsEmptyExpression(const QVariant& expression)
{
    return expression.isNull() || expression.toString().trimmed().isEmpty();
}

} // namespace wj::reports
