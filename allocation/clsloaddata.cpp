/*
 * Loads what the allocation windows show for one salary category and stores the choices made
 * there. ClsLoadData reads the types once when created, keeps that copy and refills the type table
 * it shares with the caller. Its other calls read the store afresh and turn remembered rows, each
 * a short prefix followed by a value, into ticks, marks and options. ClsSaveData passes the
 * choices and merge flags back to the store, and allocationMonths() works out the months on offer.
 */
#include "allocation/clsloaddata.h"

#include "platform/db/suiterecordset.h"
#include "shell/gridtreehelpers.h"

#include <QSet>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;

namespace {

// The text after a remembered row's prefix, trimmed.
QString codeAfter(const QString& row, const QString& prefix)
{
    // The prefix is cut off by length without being looked at, so the rows must come from
    // rememberedRows() with the same prefix: "LX 12" gives "12".
    return row.mid(prefix.size()).trimmed();
}

} // namespace

ClsLoadData::ClsLoadData(AllocationStore& store, QString grade, FtTypeTable& types)
    : m_store(store)
    , m_grade(std::move(grade))
    , m_types(types)
{
    Result<QList<FtType>> read = m_store.types(m_grade);
    if (!read.ok()) {
        // A constructor cannot return the error, so it waits in m_status. The shared type table
        // keeps its earlier contents in that case.
        m_status = read.error();
        return;
    }
    m_read = std::move(read.value());
    // A category without types leaves none of another category's behind.
    m_types.refill(m_read);
}

Result<QList<TypeChoice>> ClsLoadData::LoadFTtypesToLst(bool noList)
{
    if (!m_status.ok())
        return m_status.error();
    // Done before anything else can return, so the flags are set even with noList or when reading
    // the ticks fails. Flags changed in the table since creation are overwritten.
    for (const FtType& t : m_read)
        m_types.setMerge(t.id, t.merge);
    if (noList)
        return QList<TypeChoice>();
    const Result<QStringList> remembered = m_store.rememberedRows(m_grade, u"LX"_s);
    if (!remembered.ok())
        return remembered.error();
    // Ids are compared as text. A remembered id whose type is gone matches nothing and drops out.
    QSet<QString> ticked;
    for (const QString& row : remembered.value())
        ticked.insert(codeAfter(row, u"LX"_s));
    QList<TypeChoice> out;
    for (const FtType& t : m_read)
        out.append({t.id, t.name, ticked.contains(QString::number(t.id))});
    return out;
}

Result<QList<DeptNode>> ClsLoadData::LoadDepNameToTvw(const QString& codingRule, const shell::AuthList& visible)
{
    const db::SuiteRecordset rs = m_store.departments(visible);
    if (!rs.isOpen())
        return rs.failure();
    const Result<QStringList> remembered = m_store.rememberedRows(m_grade, u"BM"_s);
    if (!remembered.ok())
        return remembered.error();
    QSet<QString> marked;
    for (const QString& row : remembered.value())
        marked.insert(codeAfter(row, u"BM"_s));
    const QString root = QString::fromUtf16(kDeptTreeRoot);
    QList<DeptNode> out;
    for (const shell::DeptTreeNode& n : shell::deptTreeNodes(rs, codingRule)) {
        // Code "0102" under "01" gets key "K0102" and parent "K01". The "K" also keeps a
        // department coded "A" apart from the root key.
        const QString parent = shell::codeOfDeptKey(n.parentKey);
        out.append({u"K"_s + n.code, parent.isEmpty() ? root : u"K"_s + parent, n.code, n.name,
                    marked.contains(n.code)});
    }
    return out;
}

Result<std::optional<int>> ClsLoadData::InitFPFS()
{
    const Result<QStringList> rows = m_store.rememberedRows(m_grade, u"Opt"_s);
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return std::optional<int>();
    // Only the first row counts, and any value other than "Dep" means to persons.
    return std::optional<int>(codeAfter(rows->first(), u"Opt"_s) == u"Dep"_s ? 0 : 1);
}

Result<std::optional<bool>> ClsLoadData::InitMX()
{
    const Result<QStringList> rows = m_store.rememberedRows(m_grade, u"MX"_s);
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return std::optional<bool>();
    // Only the last character decides: "MX1" gives true, "MX0" false.
    return std::optional<bool>(rows->first().trimmed().endsWith(u'1'));
}

Result<QStringList> ClsLoadData::InitFTName()
{
    const Result<QStringList> rows = m_store.rememberedRows(m_grade, u"LX"_s);
    if (!rows.ok())
        return rows.error();
    QStringList names;
    for (const QString& row : rows.value()) {
        const QString id = codeAfter(row, u"LX"_s);
        // Looks in the shared table, not in m_read; ids it does not hold are skipped.
        for (const FtType& t : m_types.entries())
            if (QString::number(t.id) == id)
                names << t.name;
    }
    return names;
}

QStringList ClsLoadData::InitFTName1(int typeId) const
{
    const FtType* t = m_types.byId(typeId);
    // The list always has one entry, an empty string for an unknown type.
    return {t ? t->name : QString()};
}

Result<QList<CompositionLine>> ClsLoadData::LoadingData(int typeId)
{
    const Result<QList<CompositionRow>> rows = m_store.composition(m_grade, typeId);
    if (!rows.ok())
        return rows.error();
    QList<CompositionLine> lines;
    for (const CompositionRow& r : rows.value()) {
        if (!lines.isEmpty()) {
            CompositionLine& last = lines.last();
            // Only the line just before is compared, so equal rows that are not neighbours stay on
            // separate lines. Departments 01 and 02 with the same category, item and subjects
            // become one line with codes "01,02".
            if (last.personGrade == r.personGrade && last.item == r.item && last.debit == r.debit &&
                last.credit == r.credit) {
                last.departmentNames += u',' + r.departmentName;
                last.departmentCodes += u',' + r.department;
                continue;
            }
        }
        lines.append({r.departmentName, r.personGradeName, r.itemName, r.debit, r.credit, r.department,
                      r.personGrade, r.item});
    }
    // Added even when the type has no rows. CompositionEditor::load() recognises this line and
    // does not add a second.
    lines.append(CompositionLine());
    return lines;
}

Result<bool> ClsLoadData::KMIsStrict(const QString& code)
{
    return m_store.isControlledSubject(code);
}

Result<bool> ClsLoadData::ItemSetAlready(int typeId)
{
    const Result<QList<AllocationItem>> items = m_store.typeItems(m_grade, typeId);
    if (!items.ok())
        return items.error();
    return !items->isEmpty();
}

Status ClsSaveData::SaveLastState(const RememberedChoice& choice, const shell::AuthList& visible)
{
    return m_store.saveChoice(m_grade, choice, visible);
}

Status ClsSaveData::SaveKMHBState(const FtTypeTable& types)
{
    return m_store.saveMergeFlags(m_grade, types.entries());
}

QList<int> allocationMonths(int startPeriod, int lastMonth)
{
    const int first = startPeriod <= 0 ? 1 : startPeriod;
    // Start period 0 with month 3 closed offers 1 to 4; with month 12 closed the cap keeps 13 out.
    // A start beyond the last month gives an empty list.
    const int last = std::min(lastMonth + 1, 12);
    QList<int> out;
    for (int m = first; m <= last; ++m)
        out << m;
    return out;
}

} // namespace wj::allocation
