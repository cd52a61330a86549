/*
 * Holds the composition grid of one allocation type while it is edited, and writes it back
 * together with the type. openComposition() fills a CompositionEditor with the choice lists and,
 * for an existing type, the lines from ClsLoadData. The editor works only in memory: it keeps an
 * empty line at the end for input and reports empty cells and departments set twice for the same
 * person category and item. saveTypeComposition() then splits each line into one row per
 * department and passes them to saveType(), which replaces the stored rows in one transaction.
 */
#include "allocation/composition.h"

#include "allocation/typelist.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/storehelpers.h"

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;

namespace {

Result<QList<NamedId>> namedIds(db::SuiteDatabase& db, const QString& select)
{
    const Result<QList<std::pair<int, QString>>> rows = setup::readNumberedNames(db, select);
    if (!rows.ok())
        return rows.error();
    QList<NamedId> out;
    out.reserve(rows->size());
    for (const auto& [id, name] : rows.value())
        out.append({id, name});
    return out;
}

// Splits the joined codes, trimming each and dropping empty parts: "01, 02,," gives 01 and 02.
// Overlap checks and saving both go through here, so they see the same codes.
QStringList codesOf(const CompositionLine& line)
{
    QStringList out;
    for (const QString& code : line.departmentCodes.split(u','))
        if (!code.trimmed().isEmpty())
            out << code.trimmed();
    return out;
}

} // namespace

Result<QList<NamedId>> CompositionStore::personGrades()
{
    return namedIds(m_db, u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
}

Result<QList<NamedId>> CompositionStore::numberItems()
{
    return namedIds(m_db,
                    u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet WHERE iSetWjItemStyle = 0 ORDER BY iWjItem_id"_s);
}

Result<QList<NamedCode>> CompositionStore::leafDepartments()
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cDepCode, cDepName FROM Department WHERE bDepEnd = 1 ORDER BY cDepCode"_s);
    if (!rows.ok())
        return rows.error();
    QList<NamedCode> out;
    // Codes are trimmed because overlapMessage() looks them up among the trimmed codes of
    // codesOf().
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString().trimmed(), r[1].toString().trimmed()});
    return out;
}

// Deletes the type's rows and inserts the new ones, then adds or updates the type itself. Each
// step returns its failure, labelled with the table, to withTransaction(), so the old rows are not
// lost when a later step fails.
Status CompositionStore::saveType(const QString& grade, const SavedType& saved, const QList<CompositionSubject>& rows)
{
    const int id = saved.type.id;
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_WjSUMCOMCFG WHERE cWjGradeNum = ? AND iJT_id = ?"_s, {grade, id});
            !r.ok)
            return r.failure().withMessage(u"WA_WjSUMCOMCFG"_s);
        db::PreparedStatement insert(m_db, u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, cDepCode, iPsnGrd_id, "
                                           "iWjItem_id, cDebit, cCreditSide) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
        if (!insert.isValid())
            return insert.failure().withMessage(u"WA_WjSUMCOMCFG"_s);
        // With no rows the loop does nothing and the type is left without a composition.
        for (const CompositionSubject& row : rows)
            if (const db::ExecResult r =
                    insert.exec({grade, id, row.department, row.personGrade, row.item, row.debit, row.credit});
                !r.ok)
                return r.failure().withMessage(u"WA_WjSUMCOMCFG"_s);
        const QString ratio = saved.type.ratio.toString();
        if (saved.adding) {
            // The list order is written only for a new type; the update below leaves the stored
            // one as it is.
            if (const db::ExecResult r = m_db.execute(u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name, iJT_Prop, "
                                                      "iJTOrder) VALUES (?, ?, ?, ?, ?)"_s,
                                                      {grade, id, saved.type.name, ratio, saved.order});
                !r.ok)
                return r.failure().withMessage(u"WA_FTName"_s);
            return {};
        }
        const db::ExecResult r =
            m_db.execute(u"UPDATE WA_FTName SET cJT_Name = ?, iJT_Prop = ? WHERE cWjGradeNum = ? AND iJT_id = ?"_s,
                         {saved.type.name, ratio, grade, id});
        if (!r.ok)
            return r.failure().withMessage(u"WA_FTName"_s);
        // Rows of a type that is gone would belong to no type.
        if (r.rowsAffected == 0)
            return Error::noRow(u"WA_FTName"_s);
        return {};
    });
}

// The order of the first two lists matters: enter() uses the first category and the first item as
// defaults.
CompositionEditor::CompositionEditor(QList<NamedId> personGrades, QList<NamedId> items, QList<NamedCode> departments)
    : m_personGrades(std::move(personGrades))
    , m_items(std::move(items))
    , m_departments(std::move(departments))
{
    // Gives the editor its empty line at once, so it can be used for a new type without another
    // load().
    load({});
}

void CompositionEditor::load(QList<CompositionLine> lines)
{
    m_lines = std::move(lines);
    // Looks at the texts only. The ids are no help, as an untouched line has 0 in both.
    const auto empty = [](const CompositionLine& l) {
        return l.departmentNames.isEmpty() && l.departmentCodes.isEmpty() && l.personGradeName.isEmpty() &&
               l.itemName.isEmpty() && l.debit.isEmpty() && l.credit.isEmpty();
    };
    // Lines from LoadingData() already end with an empty one, which is kept as the input line and
    // not doubled.
    if (m_lines.isEmpty() || !empty(m_lines.last()))
        m_lines.append(CompositionLine());
    m_editLine = lineCount() - 1;
    // The remembered index belonged to the lines just replaced.
    m_rememberedLine = -1;
}

QString CompositionEditor::cell(int line, int column) const
{
    if (line < 0 || line >= lineCount())
        return {};
    const CompositionLine& l = m_lines[line];
    switch (column) {
    case Departments: return l.departmentNames;
    case PersonGrade: return l.personGradeName;
    case Item: return l.itemName;
    case Debit: return l.debit;
    case Credit: return l.credit;
    case DepartmentCodes: return l.departmentCodes;
    // An id is shown only beside a name, since the default 0 would otherwise look like a chosen
    // id.
    case PersonGradeId: return l.personGradeName.isEmpty() ? QString() : QString::number(l.personGrade);
    case ItemId: return l.itemName.isEmpty() ? QString() : QString::number(l.item);
    default: return {};
    }
}

// Turns the empty last line into a real one with default category and item, then adds a new empty
// line below. On any other line it does nothing and returns false.
bool CompositionEditor::enter(int line)
{
    if (!isLast(line))
        return false;
    CompositionLine& l = m_lines[line];
    if (!m_personGrades.isEmpty()) {
        l.personGradeName = m_personGrades.first().name;
        l.personGrade = m_personGrades.first().id;
    }
    if (!m_items.isEmpty()) {
        l.itemName = m_items.first().name;
        l.item = m_items.first().id;
    }
    // Appending may move the list's storage, so l must not be used after this.
    m_lines.append(CompositionLine());
    return true;
}

// Takes the category and item to which check() returns the line after an overlap, so it has to be
// called before either is changed. There is one snapshot, and remembering another line replaces
// it.
void CompositionEditor::remember(int line)
{
    if (!isBody(line))
        return;
    const CompositionLine& l = m_lines[line];
    m_rememberedLine = line;
    m_remembered = {l.personGradeName, l.personGrade, l.itemName, l.item};
}

// Names must match exactly. With duplicate names the first entry wins, and -1 means not found.
int CompositionEditor::idOf(const QList<NamedId>& list, const QString& name)
{
    for (const NamedId& entry : list)
        if (entry.name == name)
            return entry.id;
    return -1;
}

// Shared by category and item; the member pointers say which pair of fields to set. Text and id
// change together or, for an unknown name or line, not at all, so they cannot disagree.
bool CompositionEditor::choose(int line, const QList<NamedId>& list, const QString& name, QString CompositionLine::*text,
                               int CompositionLine::*id)
{
    const int found = idOf(list, name);
    if (found < 0 || line < 0 || line >= lineCount())
        return false;
    m_lines[line].*text = name;
    m_lines[line].*id = found;
    return true;
}

bool CompositionEditor::setPersonGrade(int line, const QString& name)
{
    return choose(line, m_personGrades, name, &CompositionLine::personGradeName, &CompositionLine::personGrade);
}

bool CompositionEditor::setItem(int line, const QString& name)
{
    return choose(line, m_items, name, &CompositionLine::itemName, &CompositionLine::item);
}

// Any column other than Debit sets the credit subject.
void CompositionEditor::setSubject(int line, Column column, const QString& code)
{
    if (line < 0 || line >= lineCount())
        return;
    (column == Debit ? m_lines[line].debit : m_lines[line].credit) = code;
}

void CompositionEditor::setDepartments(int line, const QString& names, const QString& codes)
{
    if (line < 0 || line >= lineCount())
        return;
    m_lines[line].departmentNames = names;
    // Only the codes count for overlaps and saving; the names are for display and for the test for
    // empty cells.
    m_lines[line].departmentCodes = codes;
}

void CompositionEditor::removeLine(int line)
{
    if (!isBody(line))
        return;
    m_lines.removeAt(line);
    // The index now belongs to the line that moved up from below. The snapshot goes too, because
    // later lines have changed their numbers.
    m_editLine = line;
    m_rememberedLine = -1;
}

std::optional<int> CompositionEditor::firstEmpty(int line) const
{
    // Goes through the visible columns from the left, so the leftmost gap is reported. A cell of
    // blanks counts as empty.
    for (int c = 0; c < kVisibleColumns; ++c)
        if (cell(line, c).trimmed().isEmpty())
            return c;
    return std::nullopt;
}

int CompositionEditor::firstIncomplete() const
{
    // The test asks whether firstEmpty() holds a value, not which one, so a gap in column 0 counts
    // too.
    for (int l = 0; l < bodyCount(); ++l)
        if (firstEmpty(l))
            return l;
    return -1;
}

// For when editing stops on a line without moving to another. A gap is reported before any
// overlap, so an unfinished line is not yet compared with the others.
CompositionEditor::Check CompositionEditor::editEnded(int line)
{
    m_editLine = line;
    if (!isBody(line))
        return {};
    if (const std::optional<int> empty = firstEmpty(line))
        return {empty, {}};
    return check(line);
}

CompositionEditor::Check CompositionEditor::moving(int toLine)
{
    Check out;
    // Staying on the same line checks nothing.
    if (toLine == m_editLine)
        return out;
    if (isBody(m_editLine)) {
        // Returns before m_editLine moves on, so the unfinished line remains the one being edited.
        // An overlap is reported as well, but the move still takes place.
        if (const std::optional<int> empty = firstEmpty(m_editLine))
            return {empty, {}};
        out = check(m_editLine);
    }
    m_editLine = toLine;
    return out;
}

CompositionEditor::Check CompositionEditor::check(int line)
{
    const QStringList codes = overlapping(line);
    if (codes.isEmpty())
        return {};
    Check out;
    // The text must be built before the restore below, as it names the category and item that
    // clashed.
    out.overlap = overlapMessage(line, codes);
    // The change that made the overlap is undone; a line the operator has not
    // chosen for has nothing to go back to.
    if (m_rememberedLine == line) {
        // Only category and item go back; departments and subjects stay as entered.
        CompositionLine& l = m_lines[line];
        l.personGradeName = m_remembered.gradeName;
        l.personGrade = m_remembered.grade;
        l.itemName = m_remembered.itemName;
        l.item = m_remembered.item;
    }
    return out;
}

QStringList CompositionEditor::overlapping(int line) const
{
    if (!isBody(line))
        return {};
    const CompositionLine& l = m_lines[line];
    QStringList elsewhere;
    for (int other = 0; other < bodyCount(); ++other)
        if (other != line && m_lines[other].personGrade == l.personGrade && m_lines[other].item == l.item)
            elsewhere << codesOf(m_lines[other]);
    QStringList out;
    // A code entered twice in the line is reported once.
    for (const QString& code : codesOf(l))
        if (elsewhere.contains(code) && !out.contains(code))
            out << code;
    return out;
}

// The same rule as overlapping(), for one code not yet in the line. The code must come trimmed,
// since it is compared with trimmed ones.
bool CompositionEditor::departmentTaken(int line, const QString& code) const
{
    if (line < 0 || line >= lineCount())
        return false;
    const CompositionLine& l = m_lines[line];
    for (int other = 0; other < bodyCount(); ++other)
        if (other != line && m_lines[other].personGrade == l.personGrade && m_lines[other].item == l.item &&
            codesOf(m_lines[other]).contains(code))
            return true;
    return false;
}

QString CompositionEditor::overlapMessage(int line, const QStringList& codes) const
{
    QStringList names;
    // Names follow the order of the department list, not of the line. A code missing from that
    // list adds no name.
    for (const NamedCode& d : m_departments)
        if (codes.contains(d.code))
            names << d.name;
    const CompositionLine& l = m_lines[line];
    return u"下列部门:"_s + names.join(u',') + u"已做过人员类别为:"_s + l.personGradeName + u"、工资项目为:"_s +
           l.itemName + u"的借、贷方科目设置!"_s;
}

// The reverse of the joining in LoadingData(): a line with codes "01,02" gives two rows with the
// same category, item and subjects. A line without codes gives none.
QList<CompositionSubject> CompositionEditor::rows(int typeId) const
{
    QList<CompositionSubject> out;
    for (int l = 0; l < bodyCount(); ++l) {
        const CompositionLine& line = m_lines[l];
        for (const QString& code : codesOf(line))
            out.append({typeId, code, line.personGrade, line.item, line.debit, line.credit});
    }
    return out;
}

Result<CompositionEditor> openComposition(CompositionStore& store, ClsLoadData& loader, int typeId)
{
    Result<QList<NamedId>> grades = store.personGrades();
    if (!grades.ok())
        return grades.error();
    Result<QList<NamedId>> items = store.numberItems();
    if (!items.ok())
        return items.error();
    Result<QList<NamedCode>> departments = store.leafDepartments();
    if (!departments.ok())
        return departments.error();
    CompositionEditor editor(grades.value(), items.value(), departments.value());
    // An id of 0 or less means a new type, which starts with the empty line alone.
    if (typeId > 0) {
        const Result<QList<CompositionLine>> lines = loader.LoadingData(typeId);
        if (!lines.ok())
            return lines.error();
        editor.load(lines.value());
    }
    return editor;
}

// Everything that can be refused is checked before the store is touched, and state changes only
// after a successful save.
Status saveTypeComposition(CompositionStore& store, const QString& grade, TypeWizardState& state,
                           const AllocationTypeList& list, const CompositionEditor& editor)
{
    using Operation = TypeWizardState::Operation;
    if (state.iCurrentOperation == Operation::None)
        return Error::invalid(u"the wizard neither adds nor modifies a type"_s);
    SavedType saved;
    saved.adding = state.iCurrentOperation == Operation::Add;
    // A new type takes a free number from the list, a modified one keeps its own. The test below
    // covers both, so an id of 0 or less never reaches the tables.
    saved.type.id = saved.adding ? list.findFreeNum() : state.giFtTypeId;
    if (saved.type.id <= 0)
        return Error::invalid(u"no allocation type id is free"_s);
    saved.type.name = state.gcFtTypeName;
    const std::optional<money::Decimal> ratio = typewizard::ratioValue(state.gcFtRatio);
    if (!ratio)
        return Error::invalid(u"unreadable ratio"_s, state.gcFtRatio);
    saved.type.ratio = *ratio;
    // With four types in the list a new one gets 5. saveType() ignores the value when modifying.
    saved.order = list.size() + 1;
    // The rows are built only now because they carry the id, which a new type did not have before.
    if (const Status s = store.saveType(grade, saved, editor.rows(saved.type.id)); !s.ok())
        return s;
    if (saved.adding)
        state.gbFtTypeAdded = true;
    return {};
}

} // namespace wj::allocation
