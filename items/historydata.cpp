/*
 * Sums a payroll item per person over a range of months and keeps the answers. HistoryData::sum
 * forms a key from the query and calls load on a miss; load checks account, year, item and rights,
 * reads the grouped rows through HistoryStore and adds them up per person. Later rows with the
 * same query need only a hash lookup. HistoryStore also supplies the lists for choosing a call,
 * and holds only a reference to the database, which must outlive it.
 */
#include "items/historydata.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using formula::ErrorKind;
using formula::FormulaError;

namespace {

QString personKey(const QString& number, const QString& name)
{
    // The separator keeps number 1 with name 23 apart from number 12 with name 3.
    return number + QChar(0x1f) + name;
}

Currency amountOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return Currency::fromDouble(v.toDouble());
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Currency::fromInt(v.toLongLong());
    return Currency::fromText(v.toString());
}

} // namespace

std::optional<HistoryStore::Item> HistoryStore::item(const QString& name)
{
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT iWjItem_id, iSetWjItemStyle, iDecimal FROM WA_WjtblSet WHERE lower(cSetWjItemName) = lower(?)"_s,
        {name});
    if (!rs.isOpen() || rs.Eof())
        return std::nullopt;
    // Style 0 marks a number item. A null iDecimal means two decimals, while a stored 0 stays 0.
    return Item{rs.value(0).toInt(), rs.value(1).toInt() == 0, rs.value(2).isNull() ? 2 : rs.value(2).toInt()};
}

std::optional<QList<HistoryStore::PersonSum>> HistoryStore::sums(const QString& category, int firstMonth,
                                                                 int lastMonth, int itemId)
{
    // A column name cannot be bound as a parameter, so it is built from the numeric id and put
    // into the text; the other values are bound.
    const QString column = db::ident::itemColumn(itemId);
    if (column.isEmpty())
        return std::nullopt;
    // Both month limits are included, so 1 and 3 cover months 1, 2 and 3. Null flags count as 0,
    // so such rows are kept.
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT cPsn_Num, cPsn_Name, cDept_Num, sum(coalesce(%1, 0)) FROM WA_WjData "
        "WHERE cWjGradeNum = ? AND iMonth >= ? AND iMonth <= ? AND coalesce(bTFBZ, 0) = 0 AND coalesce(bDCBZ, 0) = 0 "
        "GROUP BY cPsn_Num, cPsn_Name, cDept_Num"_s.arg(column),
        {category, firstMonth, lastMonth});
    if (!rs.isOpen())
        return std::nullopt;
    // No matching rows give an empty list, which differs from the nullopt of a query that could
    // not run.
    QList<PersonSum> out;
    for (; !rs.Eof(); rs.MoveNext())
        out.append({rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(), amountOf(rs.value(3))});
    return out;
}

QStringList HistoryStore::categories()
{
    QStringList out;
    db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT cWjGradeNum FROM WA_account WHERE cWjGradeNum <> '000' ORDER BY cWjGradeNum"_s);
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        out << rs.value(0).toString();
    return out;
}

QList<std::pair<int, QString>> HistoryStore::numberItems(const QString& category)
{
    QList<std::pair<int, QString>> out;
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT WA_WjtblSet.iWjItem_id, WA_WjtblSet.cSetWjItemName FROM WA_WjItem INNER JOIN WA_WjtblSet ON "
        "WA_WjtblSet.iWjItem_id = WA_WjItem.iWjItem_id WHERE WA_WjtblSet.iSetWjItemStyle = 0 "
        "AND WA_WjItem.cWjGradeNum = ? ORDER BY WA_WjItem.iOrder"_s,
        {category});
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        out.append({rs.value(0).toInt(), rs.value(1).toString()});
    return out;
}

QList<int> HistoryStore::months(const QString& category)
{
    // Grouping lists a month once, and HistoryChooser relies on the ascending order when it moves
    // its month limits.
    QList<int> out;
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT iMonth FROM WA_WjData WHERE cWjGradeNum = ? GROUP BY iMonth ORDER BY iMonth"_s, {category});
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        out << rs.value(0).toInt();
    return out;
}

HistoryData::HistoryData(db::SuiteDatabase& db, QString account, int year, HistoryRights rights)
    : m_store(db), m_account(std::move(account)), m_year(year), m_rights(std::move(rights))
{
}

HistoryData::Answer HistoryData::load(const formula::HistoryQuery& q)
{
    Answer answer;
    // The connection is of one account year; a call naming another cannot be answered from it.
    if (q.account != m_account || q.year.toInt() != m_year) {
        answer.error = {ErrorKind::NotAvailable, -1, q.account};
        return answer;
    }
    const std::optional<HistoryStore::Item> item = m_store.item(q.item);
    // An item the operator may not see gives the same error as one that does not exist.
    if (!item || (m_rights.item && !m_rights.item(item->id))) {
        answer.error = {ErrorKind::UnknownName, -1, q.item};
        return answer;
    }
    if (!item->number) {
        answer.error = {ErrorKind::TypeMismatch, -1, q.item};
        return answer;
    }
    const auto sums = m_store.sums(q.category, q.firstMonth, q.lastMonth, item->id);
    if (!sums) {
        answer.error = {ErrorKind::NotAvailable, -1, q.item};
        return answer;
    }
    for (const HistoryStore::PersonSum& s : *sums) {
        if (m_rights.department && !m_rights.department(s.department))
            continue;
        // A person has one row per department; those of permitted departments are added up, and a
        // new key starts at zero.
        Currency& total = answer.byPerson[personKey(s.number, s.name)];
        total = total + s.total;
    }
    // Rounding waits for the full total: at two decimals 100.004 and 50.004 give 150.01, while
    // rounding each first would give 150.00.
    for (Currency& total : answer.byPerson)
        total = total.round(item->decimals);
    return answer;
}

std::optional<Currency> HistoryData::sum(const formula::HistoryQuery& q, const formula::PayrollRow& row,
                                         FormulaError* error)
{
    // The key holds the six fields that load uses, so calls that differ in one of them do not
    // share an answer.
    const QString key = QStringList{q.account, q.year, q.category, QString::number(q.firstMonth),
                                    QString::number(q.lastMonth), q.item}
                            .join(QChar(0x1f));
    // A failed answer is stored as well, so a query that cannot be answered is not tried again for
    // each row.
    auto it = m_answers.find(key);
    if (it == m_answers.end())
        it = m_answers.insert(key, load(q));
    if (it->error) {
        if (error)
            *error = it->error;
        return std::nullopt;
    }
    // A person without rows there counts 0.
    return it->byPerson.value(personKey(row.personNumber, row.personName));
}

} // namespace wj::items
