/*
 * Turns the text of a payroll formula into a checked formula or a value. The bridge opens the
 * recordsets for a category or for one person, and bindSources puts them into the interface object
 * before each call. From that object the server builds the names a formula may use, parses the
 * text against them and, when a value is wanted, evaluates it on the data recordset's current row.
 * The outcome stays in the server's m_error, and the bridge reduces it to its formula-error flag.
 * What the server reads from the database itself is kept until EndCalc.
 */
#include "items/exprbridge.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/formula/evaluator.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;
using formula::ErrorKind;
using formula::ItemDef;
using formula::ItemKind;

namespace {

// The column indexes are looked up once, before the loop. A recordset that is not open gives an
// empty list, so a formula naming an item then fails its check instead of the read failing here.
QList<ItemDef> itemsOfRecordset(const db::SuiteRecordset& rs)
{
    QList<ItemDef> items;
    if (!rs.isOpen())
        return items;
    const int id = rs.fieldIndex(u"iWjItem_id"_s);
    const int name = rs.fieldIndex(u"cSetWjItemName"_s);
    const int style = rs.fieldIndex(u"iSetWjItemStyle"_s);
    const int decimals = rs.fieldIndex(u"iDecimal"_s);
    // Read by row index: the caller's position stays where it was.
    for (int r = 0; r < rs.RecordCount(); ++r) {
        // Style 0 is a number. A NULL style converts to 0 as well and so counts as a number too.
        const bool number = rs.valueAt(r, style).toInt() == 0;
        // A number whose iDecimal is NULL gets 2 places, a stored 0 stays 0, and a text item gets
        // 0 whatever the column holds.
        const QVariant places = rs.valueAt(r, decimals);
        items.append({rs.valueAt(r, id).toInt(), rs.valueAt(r, name).toString(),
                      number ? ItemKind::Number : ItemKind::Text, number ? (places.isNull() ? 2 : places.toInt()) : 0});
    }
    return items;
}

// Rows with a blank name are left out, since no formula could refer to them. Names are trimmed
// here, so a grid entry with stray spaces still matches the name written in a formula.
QList<ItemDef> itemsOfRows(const QList<ItemRow>& rows)
{
    QList<ItemDef> items;
    // A row not stored yet has no column to read: a negative id keeps it apart.
    int unsaved = 0;
    for (const ItemRow& row : rows) {
        if (row.name.trimmed().isEmpty())
            continue;
        // Id 0 marks a row that is not stored: the first such row gets -1, the second -2.
        // CallExprServer looks up a column only for ids above 0, so these never reach the data.
        const int id = row.id ? row.id : --unsaved;
        items.append({id, row.name.trimmed(), row.isNumber() ? ItemKind::Number : ItemKind::Text,
                      row.isNumber() ? row.decimals.value_or(0) : 0});
    }
    return items;
}

// The category's items with every column of WA_WjtblSet, in list order.
const QString categoryItemsSql =
    u"SELECT WA_WjtblSet.* FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjtblSet.iWjItem_id = "
    "WA_WjItem.iWjItem_id WHERE WA_WjItem.cWjGradeNum = ? ORDER BY WA_WjtblSet.iWjNum"_s;

// The null test comes first because a null QVariant of a numeric type would convert to the text
// "0".
QString textOrNull(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

ExprServer::ExprServer() = default;
ExprServer::~ExprServer() = default;

// Keeps the pointer only: the interface object must outlive every later check or evaluation, and
// changes to its fields are seen at the next call.
void ExprServer::SetInterFace(const ExprIntf* intf)
{
    m_intf = intf;
}

// Builds the names a formula is checked against. Person categories and departments are read on the
// first call and then reused, so a change in those tables, or of the interface's category, shows
// only after EndCalc. The returned reference is to a member that the next call overwrites.
const formula::FormulaContext& ExprServer::context()
{
    db::SuiteDatabase* db = m_intf ? m_intf->gdbModel : nullptr;
    if (!m_categories) {
        // Filled with an empty list before the read, so a missing table or a failed statement
        // counts as read and is not tried again for each formula.
        m_categories.emplace();
        if (db && db->tableExists(u"WA_grade"_s)) {
            db::SuiteRecordset rs = db->openRecordset(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade"_s);
            for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
                m_categories->append({rs.value(0).toInt(), textOrNull(rs.value(1))});
        }
    }
    if (!m_departments) {
        m_departments.emplace();
        if (db && db->tableExists(u"Department"_s) && db->tableExists(u"WA_Dept"_s)) {
            // db is non-null only when m_intf is, so the category can be taken from it here
            // without another test.
            db::SuiteRecordset rs = db->openRecordset(
                u"SELECT Department.cDepCode, Department.cDepName FROM Department INNER JOIN WA_Dept "
                "ON Department.cDepCode = WA_Dept.cDept_Num WHERE Department.bDepEnd = 1 "
                "AND WA_Dept.cWjGradeNum = ?"_s,
                {m_intf->category});
            for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
                m_departments->append({rs.value(0).toString(), textOrNull(rs.value(1))});
        }
    }
    QList<ItemDef> items;
    // Window rows win over the recordset, and the recordset over the category's own items. A
    // recordset that is given but closed still counts as given: it yields no items and does not
    // fall through to the last case.
    if (m_intf && m_intf->windowItems) {
        items = itemsOfRows(*m_intf->windowItems);
    } else if (m_intf && m_intf->rs_Item) {
        items = itemsOfRecordset(*m_intf->rs_Item);
    } else {
        // A caller that hands over only the payroll rows still means the category's items.
        if (!m_categoryItems) {
            m_categoryItems.emplace();
            if (db)
                m_categoryItems =
                    itemsOfRecordset(db->openRecordset(categoryItemsSql, {m_intf ? m_intf->category : QString()}));
        }
        items = *m_categoryItems;
    }
    m_context = formula::FormulaContext(items, *m_categories, *m_departments);
    return m_context;
}

// Runs after m_error has taken the parser's result and touches only a valid formula, so an earlier
// syntax error is never replaced. The error carries the position and text of the first LSSJ node
// found.
void ExprServer::refuseHistory(const formula::Formula& f)
{
    if (!m_refuseHistory || !f.isValid())
        return;
    for (const formula::Node& n : f.nodes()) {
        if (n.kind == formula::NodeKind::Call && n.function == formula::Function::Lssj) {
            m_error = {ErrorKind::UnknownFunction, n.position, n.text};
            return;
        }
    }
}

void ExprServer::Check(const QString& text)
{
    checked(text);
}

// A refused LSSJ is recorded in m_error alone: the returned formula may still say it is valid, so
// callers have to go by ErrorType before evaluating it.
formula::Formula ExprServer::checked(const QString& text)
{
    formula::Formula f = formula::Formula::check(text, context());
    m_error = f.error();
    refuseHistory(f);
    return f;
}

// An invalid formula returns true with an empty value and the error set; false is kept for a valid
// formula that could not be computed. Callers must therefore look at both the result and
// ErrorType.
bool ExprServer::CallExprServer(const QString& text, QVariant& value)
{
    value = QVariant();
    const formula::FormulaContext& names = context();
    const formula::Formula f = formula::Formula::check(text, names);
    m_error = f.error();
    refuseHistory(f);
    if (m_error)
        return true;

    const db::SuiteRecordset* data = m_intf ? m_intf->RS_WjData : nullptr;
    if (!data || !data->isOpen() || data->Bof() || data->Eof()) {
        m_error = {ErrorKind::NotAvailable, 0, u"RS_WjData"_s};
        return false;
    }
    formula::PayrollRow row;
    // Only the items the formula uses are copied. An item without a column in the data, such as a
    // window row not stored yet, is left out of the row.
    for (int id : f.itemsUsed()) {
        const int field = id > 0 ? data->fieldIndex(db::ident::itemColumn(id)) : -1;
        if (field >= 0)
            row.items.insert(id, data->value(field));
    }
    // A NULL person category leaves personCategoryId unset, so it is not mistaken for a category
    // with id 0.
    if (const QVariant grade = data->value(u"iPsnGrd_id"_s); !grade.isNull() && grade.isValid())
        row.personCategoryId = grade.toInt();
    row.departmentCode = textOrNull(data->value(u"cDept_Num"_s));
    // LSSJ finds the person in the other year by number and name.
    row.personNumber = textOrNull(data->value(u"cPsn_Num"_s));
    row.personName = textOrNull(data->value(u"cPsn_Name"_s));

    const formula::Evaluation e = formula::evaluate(f, row, QDate::currentDate(), m_history);
    if (!e) {
        m_error = e.error;
        return false;
    }
    m_error = {};
    if (e.value->type() == formula::ValueType::Text)
        value = e.value->text();
    else
        value = QVariant::fromValue(e.value->number());
    return true;
}

// Callers compare the result with 0, so the ErrorKind that means no error has to keep the value
// zero.
int ExprServer::ErrorType() const
{
    return int(m_error.kind);
}

// The interface pointer and the last error survive this; only what was read or built for the
// calculation goes, and the next call reads it again.
void ExprServer::EndCalc()
{
    m_categories.reset();
    m_departments.reset();
    m_categoryItems.reset();
    m_context = formula::FormulaContext();
}

// The category and month are copied, so later changes in the grade or session do not reach this
// bridge. The database is held by reference and must outlive it.
ExprBridge::ExprBridge(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session)
    : m_db(db)
    , m_category(grade.cWjGradeNum)
    , m_month(session.giMonth)
{
}

ExprBridge::~ExprBridge() = default;

// A new server starts with the bridge's current history settings. setHistoryRefused only changes
// the bridge's flag, so it has to be called before this; the server also has no interface until
// bindSources sets it.
void ExprBridge::CreateExprObjects()
{
    m_server = std::make_unique<ExprServer>();
    m_server->setHistoryRefused(m_refuseHistory);
    m_server->setHistorySource(m_history);
    m_intf = std::make_unique<ExprIntf>();
    m_created = true;
}

// Kept in the bridge as well as passed on, so that a server created later gets the same source.
void ExprBridge::setHistorySource(formula::HistorySource* history)
{
    m_history = history;
    if (m_server)
        m_server->setHistorySource(history);
}

QVariant ExprBridge::EvalFormula(const QString& formula, bool evaluate)
{
    return EvalFormula(formula, evaluate, {&m_data, &m_item, &m_psn, &m_grade, &m_dept});
}

void ExprBridge::bindSources(const FormulaSources& sources)
{
    // m_created stays true after releaseExprObjects, so the server pointer is tested too; a call
    // after a release then makes fresh objects.
    if (!m_created || !m_server)
        CreateExprObjects();
    m_server->SetInterFace(m_intf.get());
    m_intf->RS_WjData = sources.data;
    m_intf->rs_Item = sources.items;
    m_intf->RS_Psn = sources.person;
    m_intf->RS_Grade = sources.category;
    m_intf->RS_Dept = sources.department;
    m_intf->gdbModel = &m_db;
    m_intf->category = m_category;
    // Copied in whichever sources are given, so window rows take precedence over an explicit items
    // recordset as well.
    m_intf->windowItems = m_windowItems;
}

// Unlike EvalFormula, a blank text is not stopped here: it goes to the server and the error flag
// is set from that check.
formula::Formula ExprBridge::checkedFormula(const QString& formula)
{
    bindSources({&m_data, &m_item, &m_psn, &m_grade, &m_dept});
    formula::Formula f = m_server->checked(formula.trimmed());
    m_formulaErr = m_server->ErrorType() != 0;
    return f;
}

QVariant ExprBridge::EvalFormula(const QString& formula, bool evaluate, const FormulaSources& sources)
{
    bindSources(sources);
    const QString text = formula.trimmed();
    if (text.isEmpty())
        return {};
    if (!evaluate) {
        m_server->Check(text);
        m_formulaErr = m_server->ErrorType() != 0;
        return {};
    }
    QVariant value;
    // Only a failed computation tells the user. A formula found invalid returns true, passes
    // without a message and is caught by ErrorType below.
    if (!m_server->CallExprServer(text, value)) {
        if (m_tell)
            m_tell({u"请修改公式。"_s, u"公式"_s, Prompt::Icon::Error, Prompt::Buttons::Ok, false});
        m_formulaErr = true;
        return {};
    }
    m_formulaErr = m_server->ErrorType() != 0;
    return m_formulaErr ? QVariant() : value;
}

Status ExprBridge::open(db::SuiteRecordset& rs, const QString& sql, const QVariantList& params)
{
    rs = m_db.openRecordset(sql, params);
    if (rs.isOpen())
        return {};
    // The recordset's own error is the closer reason; the database's last failure stands in when
    // it has none.
    return rs.error().isEmpty() ? m_db.lastFailure() : rs.failure();
}

void ExprBridge::closeFormulaData()
{
    for (db::SuiteRecordset* rs : {&m_data, &m_item, &m_psn, &m_grade, &m_dept})
        rs->Close();
}

// EndCalc comes first, while the server still exists. Any pointer taken from goExprServer or
// goExprIntf is dead afterwards.
void ExprBridge::releaseExprObjects()
{
    if (m_server)
        m_server->EndCalc();
    m_intf.reset();
    m_server.reset();
}

// The condition 1 = 0 fetches no rows, only the column names. The two person columns keep their
// table order between themselves: iMonth, cPsn_Name, cPsn_Num gives cPsn_Name,cPsn_Num,iMonth. An
// empty result means no usable column was found, and callers return it as a failure.
QString ExprBridge::DataFieldList()
{
    QStringList first;
    QStringList rest;
    db::SuiteRecordset rs = m_db.openRecordset(u"SELECT * FROM WA_WjData WHERE 1 = 0"_s);
    for (const QString& name : rs.fieldNames()) {
        // The column names go into statements: only plain identifiers are taken.
        if (!db::ident::isPlainIdentifier(name))
            continue;
        // PostgreSQL reports the names folded to lower case.
        const bool person = name.compare(u"cPsn_Num"_s, Qt::CaseInsensitive) == 0
                            || name.compare(u"cPsn_Name"_s, Qt::CaseInsensitive) == 0;
        (person ? first : rest) << name;
    }
    return (first + rest).join(u',');
}

// The steps depend on each other: the column list is needed for the data row, and that row
// supplies the keys for person, person category and department. A failing statement returns at
// once and leaves the later recordsets as they were.
Status ExprBridge::OpenFormulaData()
{
    m_windowItems.reset();
    m_item.Close();
    if (Status s = open(m_item, categoryItemsSql, {m_category}); !s.ok())
        return s;
    const QString fields = DataFieldList();
    if (fields.isEmpty())
        return m_db.lastFailure();
    // Only the first row is looked at: the others are not read at all.
    if (Status s = open(m_data, m_db.dialect().limit(u"SELECT "_s + fields + u" FROM WA_WjData WHERE cWjGradeNum = ?"_s, 1),
                        {m_category});
        !s.ok())
        return s;
    m_data.MoveFirst();
    // Without a payroll row the person statement still runs, with an empty number, so m_psn is
    // opened either way.
    const QVariant psnNum = m_data.Eof() ? QVariant(QString()) : m_data[u"cPsn_Num"_s];
    if (Status s = open(m_psn, u"SELECT * FROM WA_psn WHERE cPsn_Num = ? AND cWjGradeNum = ?"_s, {psnNum, m_category});
        !s.ok())
        return s;
    return openRowContext(u"SELECT * FROM WA_Dept INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode "
                          "WHERE WA_Dept.cWjGradeNum = ? AND WA_Dept.cDept_Num = ?"_s,
                          {m_category});
}

Status ExprBridge::OpenFormulaData(const QList<ItemRow>& windowItems)
{
    Status opened = OpenFormulaData();
    // Set after the call because the plain overload clears the window rows. They are kept even
    // when opening failed.
    m_windowItems = windowItems;
    return opened;
}

Status ExprBridge::OpenPsnFormulaData(const QString& psnNum)
{
    m_windowItems.reset();
    const QString fields = DataFieldList();
    if (fields.isEmpty())
        return m_db.lastFailure();
    if (Status s = open(m_data,
                        u"SELECT "_s + fields + u" FROM WA_WjData WHERE iMonth = ? AND cWjGradeNum = ? AND cPsn_Num = ?"_s,
                        {m_month, m_category, psnNum});
        !s.ok())
        return s;
    if (Status s = open(m_item, categoryItemsSql, {m_category}); !s.ok())
        return s;
    const bool row = !m_data.Eof();
    // A namesake of another category is another person.
    if (Status s = open(m_psn, u"SELECT * FROM WA_psn WHERE cPsn_Num = ? AND cPsn_Name = ? AND cWjGradeNum = ?"_s,
                        {row ? m_data[u"cPsn_Num"_s] : QVariant(QString()),
                         row ? m_data[u"cPsn_Name"_s] : QVariant(QString()), m_category});
        !s.ok())
        return s;
    return openRowContext(u"SELECT Department.* FROM WA_Dept INNER JOIN Department ON WA_Dept.cDept_Num = "
                          "Department.cDepCode WHERE WA_Dept.cWjGradeNum = ? AND WA_Dept.cDept_Num = ?"_s,
                          {m_category});
}

// The department and the person category of the current data row; none without a row.
Status ExprBridge::openRowContext(const QString& deptSql, QVariantList deptParams)
{
    const bool row = m_data.isOpen() && !m_data.Eof();
    const QVariant grade = row ? m_data[u"iPsnGrd_id"_s] : QVariant();
    // Without a person category the parameter is a NULL typed as int. In SQL a comparison with
    // NULL is not true for any row, so m_grade opens empty instead of failing.
    if (Status s = open(m_grade, u"SELECT * FROM WA_grade WHERE iPsnGrd_id = ?"_s,
                        {grade.isNull() ? QVariant(QMetaType::fromType<int>()) : grade});
        !s.ok())
        return s;
    // Closed before the table test, so a database without these tables does not keep the
    // department of an earlier row.
    m_dept.Close();
    if (!m_db.tableExists(u"WA_Dept"_s) || !m_db.tableExists(u"Department"_s))
        return {};
    // The department code is appended last: deptSql must have its category placeholder first and
    // the department's second.
    deptParams << (row ? QVariant(textOrNull(m_data[u"cDept_Num"_s])) : QVariant(QString()));
    return open(m_dept, deptSql, deptParams);
}

int ParseTextValue(const QString&, QVariant&)
{
    return 0;
}

int ParseNumValue(const QString&, QVariant&)
{
    return 0;
}

} // namespace wj::items
