#include "items/confirmitemset.h"

#include "items/deleteitem.h"
#include "items/itemwriter.h"
#include "items/totals.h"
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/texthelpers.h"

#include <QHash>

#include <cmath>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;

namespace {

// Characters of the value written without decimals, its minus sign included.
int integerChars(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 1;
    return int(QString::number(std::round(v.toDouble()), 'f', 0).size());
}

ColumnDef itemColumnDef(const QString& name, bool number, int decimals, int precision = 18)
{
    if (number)
        return ColumnDef::amount(name, decimals, precision).withDefault(0);
    return ColumnDef::text(name, 20);
}

} // namespace

ConfirmItemSet::ConfirmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login)
    : ConfirmItemSet(db, grade, itemSetMode(login))
{
}

ConfirmItemSet::ConfirmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, ItemSetMode mode)
    : m_db(db)
    , m_mode(mode)
    , m_category(mode != ItemSetMode::MasterList ? grade.cWjGradeNum : u"000"_s)
    , m_categoryOpen(mode != ItemSetMode::MasterList)
    , m_withholdsTax(grade.bMinus_tax)
    , m_ownWriter(std::make_unique<ItemWriter>(db))
    , m_writer(m_ownWriter.get())
{
}

ConfirmItemSet::~ConfirmItemSet() = default;

void ConfirmItemSet::setWriter(ItemWriter* writer)
{
    m_writer = writer ? writer : m_ownWriter.get();
}

void ConfirmItemSet::setFormulaCheck(std::function<bool(const QString&)> check)
{
    m_formulaCheck = std::move(check);
}

ConfirmResult ConfirmItemSet::run(QList<ItemRow>& rows, QList<FormulaRow>& formulas)
{
    ConfirmResult result;
    DropIncompleteRows(rows);
    formulas.removeIf([](const FormulaRow& f) { return f.name.trimmed().isEmpty(); });

    // The totals follow the grid and the tax option; rebuilt first, a total that
    // no longer matches is a change like any other.
    if (m_categoryOpen)
        RebuildTotalFormulas(formulas, rows, m_withholdsTax);
    if (itemsUnchanged(rows)) {
        result.itemChange = false;
        if (!m_categoryOpen || formulasUnchanged(formulas)) {
            result.formulaChange = false;
            return result;
        }
    }

    if (!m_categoryOpen)
        result.notice = {u"工资项目已经改变，请确认各工资类别的公式是否正确。   \r\n否则计算结果可能不正确。"_s,
                         u"工资管理"_s, Prompt::Icon::Information, Prompt::Buttons::Ok, false};

    if (!checkNames(rows, result))
        return result;
    if (m_categoryOpen && result.formulaChange && !checkFormulas(formulas, result))
        return result;

    const QList<ItemRow> rowsBefore = rows;
    if (!write(rows, formulas, result.itemChange, m_categoryOpen && result.formulaChange, &result.error)) {
        rows = rowsBefore;
        result.status = ConfirmResult::Status::Failed;
        return result;
    }
    result.status = ConfirmResult::Status::Saved;
    return result;
}

bool ConfirmItemSet::itemsUnchanged(const QList<ItemRow>& rows)
{
    const QString columns =
        u"SELECT WA_WjtblSet.iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, iSetWjItemProp"_s;
    db::SuiteRecordset rs =
        m_mode == ItemSetMode::MasterList
            ? m_db.openRecordset(columns + u" FROM WA_WjtblSet ORDER BY iWjNum, iWjItem_id"_s)
            : m_db.openRecordset(columns
                                     + u" FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = "
                                       "WA_WjtblSet.iWjItem_id WHERE WA_WjItem.cWjGradeNum = ? ORDER BY WA_WjItem.iOrder"_s,
                                 {m_category});
    if (!rs.isOpen() || rs.RecordCount() == 0 || rs.RecordCount() != rows.size())
        return false;
    for (const ItemRow& row : rows) {
        // A withheld-tax row while tax is not withheld is always written again.
        if (!m_withholdsTax && row.name == u"代扣税"_s)
            return false;
        const int style = rs.value(2).toInt();
        const QVariant decimals = rs.value(4);
        const bool same = row.id == rs.value(0).toInt() && row.name == rs.value(1).toString()
                          && row.type == typeOfStyle(style) && row.length == rs.value(3).toInt()
                          && row.prop == propOfCode(rs.value(5).toInt())
                          // A character item stores 0 and shows none: its decimals are no difference.
                          && (style != 0 || (!decimals.isNull() && row.decimals == decimals.toInt()));
        if (!same)
            return false;
        rs.MoveNext();
    }
    return true;
}

bool ConfirmItemSet::formulasUnchanged(QList<FormulaRow>& formulas)
{
    const QList<FormulaRow> stored = loadFormulaList(m_db, m_category);
    return !stored.isEmpty() && stored == formulas;
}

bool ConfirmItemSet::checkNames(QList<ItemRow>& rows, ConfirmResult& result) const
{
    for (int r = 0; r < rows.size(); ++r) {
        const bool valid = CheckItemName(rows, r);
        const QString& name = rows[r].name;
        QString refusal;
        if (hasConfusingChar(name))
            refusal = u"工资项目名称中使用了可能引起混淆的字符()\"'等，请用其他字符代替。"_s;
        // Pasted names may hold characters the formulas read as operators, and a name
        // such as "and" would make every total that adds it unreadable.
        else if (!valid || !isLegalItemName(name))
            refusal = u"  非法的工资项目名称  "_s;
        if (!refusal.isEmpty()) {
            result.status = ConfirmResult::Status::Refused;
            result.refusal = Prompt::plain(refusal);
            result.refusalRow = r;
            return false;
        }
    }
    return true;
}

namespace {

// What a formula column holds; longer texts are never stored.
bool tooLong(const QString& formula)
{
    return shell::AnsiLen(formula) >= 400;
}

Prompt tooLongPrompt(const QString& name)
{
    return Prompt::itemSetInfo(u"    ["_s + name + u"] 公式定义超长，请修改公式或删除公式中的空格。    "_s);
}

} // namespace

bool ConfirmItemSet::checkFormulas(const QList<FormulaRow>& formulas, ConfirmResult& result) const
{
    for (int i = 0; i < formulas.size(); ++i) {
        const FormulaRow& f = formulas[i];
        const bool total = isSystemFixedName(f.name);
        if (f.formula.isEmpty() && !total)
            continue;
        Prompt refusal;
        // The operator cannot shorten a rebuilt total: it is left unstored rather than
        // blocking every confirmation of the category.
        if (total && tooLong(f.formula))
            result.totalsLeftOut << tooLongPrompt(f.name);
        else if (tooLong(f.formula))
            refusal = tooLongPrompt(f.name);
        else if (!total && m_formulaCheck && !f.formula.trimmed().isEmpty() && !m_formulaCheck(f.formula))
            refusal = Prompt::itemSetInfo(u"    非法的公式定义！    "_s);
        if (!refusal.isEmpty()) {
            result.status = ConfirmResult::Status::Refused;
            result.refusal = refusal;
            result.refusalFormulaRow = i;
            return false;
        }
    }
    return true;
}

bool ConfirmItemSet::failed(QString* error) const
{
    if (error && error->isEmpty())
        *error = m_db.lastError();
    return false;
}

bool ConfirmItemSet::done(const db::ExecResult& r, QString* error) const
{
    if (r.ok)
        return true;
    if (error && error->isEmpty())
        *error = r.error;
    return false;
}

bool ConfirmItemSet::write(QList<ItemRow>& rows, const QList<FormulaRow>& formulas, bool itemChange,
                           bool formulaChange, QString* error)
{
    db::Transaction tx(m_db);
    if (!tx.active())
        return failed(error);
    if (isMasterMode(m_mode) && itemChange) {
        if (!DropDeletedItems(*m_writer, rows, m_categoryOpen ? m_category : QString(), error))
            return failed(error);
        if (!saveMasterItems(rows, error) || !renumberItems(rows, error))
            return failed(error);
    }
    if (m_mode != ItemSetMode::MasterList && !writeCategoryItems(rows, error))
        return failed(error);
    if (formulaChange && !SaveFormulas(formulas, error))
        return failed(error);
    if (const Status committed = tx.commit(); !committed.ok()) {
        if (error && error->isEmpty())
            *error = committed.error().detail;
        return false;
    }
    return true;
}

bool ConfirmItemSet::saveMasterItems(QList<ItemRow>& rows, QString* error)
{
    struct Stored
    {
        QString name;
        int style;
        QVariant decimals;
    };
    QHash<int, Stored> stored;
    db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iDecimal FROM WA_WjtblSet"_s);
    if (!rs.isOpen()) {
        if (error)
            *error = rs.error();
        return false;
    }
    for (; !rs.Eof(); rs.MoveNext())
        stored.insert(rs.value(0).toInt(), {rs.value(1).toString(), rs.value(2).toInt(), rs.value(3)});

    // Row by row in grid order: renames, new items, altered decimals.
    QList<int> existing;
    for (int i = 0; i < rows.size(); ++i) {
        ItemRow& row = rows[i];
        const auto it = stored.constFind(row.id);
        if (it == stored.constEnd()) {
            if (!row.name.isEmpty() && !addItem(row, error))
                return false;
            continue;
        }
        existing << i;
        const int id = it.key();
        if (row.name != it->name) {
            row.name = shell::AnsiLeft(row.name, 20);
            if (!done(m_writer->execute(u"UPDATE WA_WjtblSet SET cSetWjItemName = ? WHERE iWjItem_id = ?"_s,
                                   {row.name, id}), error))
                return false;
        }
        if (it->style == 0) {
            const int decimals = row.decimals.value_or(0);
            if ((it->decimals.isNull() || it->decimals.toInt() != decimals) && !alterDecimals(id, decimals, error))
                return false;
        }
    }
    for (int i : existing) {
        const ItemRow& row = rows[i];
        if (!done(m_writer->execute(u"UPDATE WA_WjtblSet SET iSetWjItemStyle = ?, iSetWjItemLenth = ?, iDecimal = ?, "
                               "iSetWjItemProp = ? WHERE iWjItem_id = ?"_s,
                               {styleCode(row.type), row.length, row.decimals.value_or(0), propCode(row.prop),
                                row.id}), error))
            return false;
    }
    return true;
}

bool ConfirmItemSet::addItem(ItemRow& row, QString* error)
{
    row.name = shell::AnsiLeft(row.name, 20);
    const bool number = row.type != ItemType::Text;
    const int length = row.length;
    const int decimals = number ? row.decimals.value_or(0) : 0;
    // The columns take the id the database gave the row: after the highest item
    // was deleted the next id is not the highest plus one.
    const Result<QVariant> key = m_writer->insertReturningKey(
        u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
        u"iSetWjItemProp) "
        "VALUES (?, ?, ?, ?, ?)"_s,
        {row.name, number ? 0 : 1, length == 0 ? 1 : length, decimals, propCode(row.prop)}, u"iWjItem_id"_s);
    const int id = key.valueOr().toInt();
    if (id <= 0) {
        if (error && error->isEmpty())
            *error = key.ok() ? u"WA_WjtblSet: no id for "_s + row.name : key.error().detail;
        return false;
    }
    if (!done(m_writer->addColumn(u"WA_WjData"_s, itemColumnDef(db::ident::itemColumn(id), number, decimals)), error)
        || !done(m_writer->addColumn(u"WA_WjHZB"_s, itemColumnDef(db::ident::itemGroupColumn(id), number, decimals)),
                 error))
        return false;
    row.id = id;
    return true;
}

int ConfirmItemSet::precisionFor(int id, int decimals)
{
    // The widest stored value, of either sign and in either table, must still fit.
    int widest = 1;
    const auto measure = [&](const QString& table, const QString& column) {
        if (!m_db.columnExists(table, column))
            return;
        db::SuiteRecordset rs =
            m_db.openRecordset(u"SELECT max("_s + column + u"), min("_s + column + u") FROM "_s + table);
        if (rs.isOpen() && !rs.Eof())
            widest = std::max({widest, integerChars(rs.value(0)), integerChars(rs.value(1))});
    };
    measure(u"WA_WjData"_s, db::ident::itemColumn(id));
    measure(u"WA_WjHZB"_s, db::ident::itemGroupColumn(id));
    return std::max(18, widest + decimals);
}

bool ConfirmItemSet::alterDecimals(int id, int decimals, QString* error)
{
    const int precision = precisionFor(id, decimals);
    const auto alter = [&](const QString& table, const QString& column) {
        const QList<db::ColumnInfo> cols = m_db.columns(table);
        const auto c = std::find_if(cols.begin(), cols.end(), [&](const db::ColumnInfo& info) {
            return info.name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (c == cols.end())
            return done(m_writer->addColumn(table, itemColumnDef(column, true, decimals, precision)), error);
        if (c->isNumeric && c->scale == decimals && c->precision == precision)
            return true;
        return done(m_writer->alterColumn(table, ColumnDef::amount(column, decimals, precision)), error);
    };
    return alter(u"WA_WjData"_s, db::ident::itemColumn(id)) && alter(u"WA_WjHZB"_s, db::ident::itemGroupColumn(id));
}

bool ConfirmItemSet::renumberItems(const QList<ItemRow>& rows, QString* error)
{
    for (int i = 0; i < rows.size(); ++i)
        if (const int id = rows[i].id)
            if (!done(m_writer->execute(u"UPDATE WA_WjtblSet SET iWjNum = ? WHERE iWjItem_id = ?"_s, {i + 1, id}), error))
                return false;
    return true;
}

bool ConfirmItemSet::writeCategoryItems(const QList<ItemRow>& rows, QString* error)
{
    if (!done(m_writer->execute(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {m_category}), error))
        return false;
    int order = 0;
    for (const ItemRow& row : rows) {
        const int id = row.id;
        if (id == 0)
            continue;
        if (!done(m_writer->execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s,
                               {m_category, id, ++order}), error))
            return false;
    }
    return true;
}

bool ConfirmItemSet::SaveFormulas(const QList<FormulaRow>& formulas, QString* error)
{
    QHash<QString, int> idOfName;
    db::SuiteRecordset rs = m_db.openRecordset(u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet ORDER BY iWjNum"_s);
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        if (const QString key = rs.value(1).toString().toLower(); !idOfName.contains(key))
            idOfName.insert(key, rs.value(0).toInt());

    if (!done(m_writer->execute(u"DELETE FROM WA_Formula WHERE cWjGradeNum = ?"_s, {m_category}), error))
        return false;
    for (int i = 0; i < formulas.size(); ++i) {
        const FormulaRow& f = formulas[i];
        if ((f.formula.isEmpty() && !isSystemFixedName(f.name)) || tooLong(f.formula))
            continue;
        const auto it = idOfName.constFind(f.name.toLower());
        if (it == idOfName.constEnd())
            continue;
        if (!done(m_writer->execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                               "VALUES (?, ?, ?, ?)"_s,
                               {m_category, it.value(), f.formula, i}), error))
            return false;
    }
    return true;
}

} // namespace wj::items
