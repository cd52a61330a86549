/*
 * Leads the operator through defining a data interface and saves the result. open() loads the
 * items and any stored definition first, since later lookups rely on them; next() and back() then
 * move between the start page, the text format or Access table page, and the column grid. stage()
 * and enterColumns() decide whether a grid already filled in can be kept or is built anew. The
 * first grid row belongs to the key throughout. finish() checks the grid, turns it into an
 * InterfaceDef through definition() and stores it; refusals leave the place to correct in the
 * focus members.
 */
#include "closing/interfacewizard.h"

#include "closing/textsource.h"

#include "platform/core/log.h"

#include <QDir>
#include <QFileInfo>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using Tone = WizardNotice::Tone;
using Choice = WizardNotice::Choice;

const QString& InterfaceWizard::defaultName()
{
    static const QString n = u"工资管理"_s;
    return n;
}

QString InterfaceWizard::defaultPath()
{
    // The .TXT ending is one that checkStart() accepts for the text type only.
    return QDir::home().filePath(u"衡川软件.TXT"_s);
}

InterfaceWizard::FormatControls InterfaceWizard::formatDefaults(bool delimited)
{
    if (!delimited)
        return {{false, true, true},  {false, true, true},  {true, false, true},
                {true, false, true},  {false, true, false}, {false, false, false}};
    return {{true, false, true},  {false, true, true}, {false, true, false},
            {false, true, false}, {true, false, true}, {true, false, true}};
}

InterfaceWizard::InterfaceWizard(InterfaceStore& store, SourceProgram& program, QString grade, QString operatorName,
                                 Say say, MayView mayView)
    : name(defaultName())
    , path(defaultPath())
    , m_store(store)
    , m_program(program)
    , m_grade(std::move(grade))
    , m_operator(std::move(operatorName))
    , m_say(std::move(say))
    , m_mayView(std::move(mayView))
{
    // Sets the controls and the format together, so that both agree before a page is shown.
    chooseFormat(false);
}

Status InterfaceWizard::open(const QString& id)
{
    const Result<QList<InterfaceItem>> items = m_store.categoryItems(m_grade, false);
    if (!items.ok())
        return items.error();
    // The two person keys head both lists but never enter m_items, so item() is not the way to
    // recognise them; isPersonKey() is.
    m_keyList = {personNumberKey(), personNameKey()};
    m_itemList = m_keyList;
    m_items.clear();
    for (const InterfaceItem& i : *items) {
        // An item the operator may not view is left out of m_items as well as the lists, so item()
        // answers nothing for it later.
        if (m_mayView && !m_mayView(i.name))
            continue;
        m_items << i;
        m_itemList << i.name;
        // A key is matched as text or as a whole number.
        if (!i.isNumber() || i.decimals == 0)
            m_keyList << i.name;
    }
    // A new interface ends here with the default name and path. Without m_edit, definition()
    // passes an empty id, which makes save() choose the next one.
    if (id.isEmpty())
        return {};
    Result<InterfaceDef> def = m_store.find(id);
    if (!def.ok())
        return def.error();
    m_edit = *def;
    name = def->name;
    path = def->fileName;
    key = def->keyName;
    // Both text kinds share one file type on the start page; next() tells them apart again from
    // m_edit when the format page opens.
    switch (def->kind) {
    case SourceKind::FixedWidth:
    case SourceKind::Delimited: type = FileType::Text; break;
    case SourceKind::DBase: type = FileType::DBase; break;
    case SourceKind::Access: type = FileType::Access; break;
    case SourceKind::Spreadsheet: type = FileType::Spreadsheet; break;
    }
    return {};
}

void InterfaceWizard::chooseFormat(bool isDelimited)
{
    delimited = isDelimited;
    controls = formatDefaults(isDelimited);
    // The ticks are copied from the defaults and the numeric members go back to 0, so anything
    // chosen for the other format is dropped.
    format = TextFormat{controls.dot.ticked, controls.thousands.ticked, controls.textFill.ticked, 0,
                        controls.numberFill.ticked, 0, controls.separator.ticked, 0, controls.encloser.ticked, 0};
}

void InterfaceWizard::tick(FormatControl FormatControls::*control, bool on)
{
    // The member pointer lets one function serve all six controls. All six flags are then copied
    // to the format, while its numeric members keep their values.
    FormatControl& c = controls.*control;
    c.ticked = on;
    c.listEnabled = on;
    format.bDot = controls.dot.ticked;
    format.bFGQW = controls.thousands.ticked;
    format.bcBWF = controls.textFill.ticked;
    format.biBWF = controls.numberFill.ticked;
    format.bFGF = controls.separator.ticked;
    format.bKF = controls.encloser.ticked;
}

bool InterfaceWizard::refuse(const QString& text, Focus focus, Tone tone, int row, int col)
{
    // Always answers false, so that a check can return the refusal directly. An empty text moves
    // the focus without a message, for cases where the operator has just answered a question.
    m_focus = focus;
    m_focusRow = row;
    m_focusCol = col;
    if (!text.isEmpty())
        m_say({text, tone, Choice::None});
    return false;
}

bool InterfaceWizard::checkStart()
{
    // The id of the definition being edited is excepted, so keeping its own name is no duplicate.
    const Result<bool> taken = m_store.nameTaken(m_grade, name.trimmed(), m_edit ? m_edit->id : QString());
    // A failed lookup is logged and counts as not taken, so the operator can go on. finish() still
    // shows the duplicate-name message when save() refuses.
    if (!taken.ok()) {
        logged(lcClosing(), taken.error(), u"checking the interface name "_s + name);
        m_error = taken.error();
    }
    if (taken.valueOr(false))
        return refuse(u" 接口文件名称不允许重复  ！"_s, Focus::Name);
    const QString p = path.trimmed();
    // The focus goes to the first empty entry in the order name, path, key.
    if (name.trimmed().isEmpty() || p.isEmpty() || key.isEmpty())
        return refuse(u" 所需信息没有完全输入  ！"_s,
                      name.trimmed().isEmpty() ? Focus::Name : p.isEmpty() ? Focus::Path : Focus::Key);
    // Four characters cover the short endings, but pay.xlsx yields XLSX without its dot, so that
    // ending is tested with five.
    const QString tail = p.right(4).toUpper();
    bool fits = false;
    switch (type) {
    case FileType::Text: fits = tail == u".TXT"_s || tail == u".DAT"_s; break;
    case FileType::DBase: fits = tail == u".DBF"_s; break;
    case FileType::Access: fits = tail == u".MDB"_s; break;
    case FileType::Spreadsheet: fits = tail == u".XLS"_s || p.right(5).toUpper() == u".XLSX"_s; break;
    }
    if (!fits)
        return refuse(u" 文件扩展名输入不正确  ！"_s, Focus::Path);
    // A directory does not count as a file. A missing database file is refused outright, while for
    // text files and workbooks the operator may choose to go on.
    if (!QFileInfo(p).isFile()) {
        if (type == FileType::DBase || type == FileType::Access)
            return refuse(u" 查找不到所指定的文件  ！"_s, Focus::Path);
        if (!m_say({u" 查找不到所指定的文件,继续吗？   "_s, Tone::Question, Choice::YesNo}))
            return refuse({}, Focus::Path);
    }
    return true;
}

bool InterfaceWizard::next()
{
    // Cleared first, so that a focus left by an earlier refusal does not outlive a successful
    // step.
    m_focus = Focus::None;
    switch (m_page) {
    case Page::Start:
        if (!checkStart())
            return false;
        switch (type) {
        case FileType::Text:
            if (m_edit && (m_edit->kind == SourceKind::FixedWidth || m_edit->kind == SourceKind::Delimited)) {
                // chooseFormat() resets the format, so it must run before the stored one is copied
                // in. The loop then brings the ticks on the page into line with the stored flags.
                chooseFormat(m_edit->kind == SourceKind::Delimited);
                format = m_edit->format;
                for (auto [box, on] : {std::pair{&FormatControls::dot, format.bDot},
                                       {&FormatControls::thousands, format.bFGQW},
                                       {&FormatControls::textFill, format.bcBWF},
                                       {&FormatControls::numberFill, format.biBWF},
                                       {&FormatControls::separator, format.bFGF},
                                       {&FormatControls::encloser, format.bKF}}) {
                    (controls.*box).ticked = on;
                    (controls.*box).listEnabled = on;
                }
            }
            m_page = Page::TextFormat;
            return true;
        case FileType::DBase:
            // stage() must come before enterColumns(): for a new source it sets the grid to None,
            // which makes enterColumns() build new rows.
            stage(SourceKind::DBase, {});
            enterColumns(Grid::Fields);
            return true;
        case FileType::Access: {
            const Result<QStringList> tables = m_program.tables(path.trimmed());
            if (!tables.ok())
                logged(lcClosing(), tables.error(), u"listing the tables of "_s + path);
            // A file whose tables cannot be listed gives an empty list. The table choice is
            // cleared as well, so a name picked from another file is not carried over; the stored
            // table is preselected only for the same path and when it still exists.
            m_tables = tables.valueOr();
            table.clear();
            if (m_edit && m_edit->kind == SourceKind::Access && m_edit->fileName == path.trimmed() &&
                m_tables.contains(m_edit->tableName()))
                table = m_edit->tableName();
            m_page = Page::AccessTable;
            return true;
        }
        case FileType::Spreadsheet: {
            // The workbook is read each time this step is taken, so finish() checks field names
            // against this latest reading.
            const Result<QList<SourceField>> fields = m_program.fields(SourceKind::Spreadsheet, path.trimmed());
            if (!fields.ok()) {
                logged(lcClosing(), fields.error(), u"opening the workbook "_s + path);
                return refuse(u" EXCEL在程序中创建失败 ！"_s, Focus::Path);
            }
            const bool same = m_staged == path.trimmed() && m_grid == Grid::Sheet;
            m_fields = *fields;
            m_staged = path.trimmed();
            if (same) {
                keyIntoFirstRow();
                m_page = Page::Columns;
            } else {
                enterColumns(Grid::Sheet);
            }
            return true;
        }
        }
        return false;
    // The text format page needs no reading of the file: the grid depends only on the delimited
    // choice.
    case Page::TextFormat:
        enterColumns(delimited ? Grid::Delimited : Grid::FixedWidth);
        return true;
    case Page::AccessTable:
        if (table.isEmpty())
            return refuse(u" 必需输入表名    ！"_s, Focus::Table);
        stage(SourceKind::Access, table);
        enterColumns(Grid::Fields);
        return true;
    // The grid is the last page; from here finish() completes the definition.
    case Page::Columns: return false;
    }
    return false;
}

void InterfaceWizard::back()
{
    switch (m_page) {
    case Page::Columns:
        // The Columns page is reached by different ways, so the file type decides where to return.
        // Grid and rows are left in place for enterColumns() to keep if they still apply.
        m_page = type == FileType::Text ? Page::TextFormat : type == FileType::Access ? Page::AccessTable : Page::Start;
        if (type == FileType::Spreadsheet)
            m_staged.clear();
        break;
    case Page::TextFormat:
    case Page::AccessTable: m_page = Page::Start; break;
    case Page::Start: break;
    }
}

// The field list of a database file; a file that cannot be read leaves it
// empty and 完成 then names the missing field.
void InterfaceWizard::stage(SourceKind kind, const QString& tableName)
{
    // The line break separates path and table, so each pair has its own mark. It also sets a
    // database source apart from a workbook, which is staged under its bare path.
    const QString source = path.trimmed() + u'\n' + tableName;
    if (source == m_staged)
        return;
    const Result<QList<SourceField>> fields = m_program.fields(kind, path.trimmed(), tableName);
    if (!fields.ok())
        logged(lcClosing(), fields.error(), u"reading the fields of "_s + path);
    m_fields = fields.valueOr();
    m_staged = source;
    m_grid = Grid::None; // built anew for the new source
}

void InterfaceWizard::enterColumns(Grid grid)
{
    m_page = Page::Columns;
    // Rows are kept only when the grid kind is unchanged. A text grid must also have more than the
    // key row, while the field and sheet grids are kept even with that row alone.
    const bool keep = m_grid == grid && (m_rows.size() > 1 || grid == Grid::Fields || grid == Grid::Sheet);
    if (!keep) {
        m_grid = grid;
        // One blank row stands ready for the key; loadStored() replaces it when the edited
        // definition suits this grid.
        m_rows = {QStringList(gridColumns(grid))};
        loadStored();
    }
    // Runs for kept rows too, because the key may have been changed on the start page meanwhile.
    keyIntoFirstRow();
}

void InterfaceWizard::loadStored()
{
    if (!m_edit)
        return;
    const SourceKind kind = m_edit->kind;
    // Stored columns are taken only for the grid of their own kind. DBase and Access share the
    // Fields grid, so the file type must agree too, and for Access also the path and table.
    const bool fits = (m_grid == Grid::FixedWidth && kind == SourceKind::FixedWidth) ||
                      (m_grid == Grid::Delimited && kind == SourceKind::Delimited) ||
                      (m_grid == Grid::Sheet && kind == SourceKind::Spreadsheet) ||
                      (m_grid == Grid::Fields && kind == SourceKind::DBase && type == FileType::DBase) ||
                      (m_grid == Grid::Fields && kind == SourceKind::Access && type == FileType::Access &&
                       m_edit->fileName == path.trimmed() && m_edit->tableName() == table);
    if (!fits || m_edit->columns.isEmpty())
        return;
    m_rows.clear();
    for (const InterfaceColumn& c : m_edit->columns) {
        // The cell order set here is the one other methods index by number: start, length,
        // decimals, item for fixed width; position, item for delimited; field, item for the rest.
        switch (m_grid) {
        case Grid::FixedWidth:
            m_rows << QStringList{QString::number(c.start), QString::number(c.length),
                                  c.decimals ? QString::number(*c.decimals) : QString(), c.itemName};
            break;
        case Grid::Delimited: m_rows << QStringList{QString::number(c.strNum), c.itemName}; break;
        case Grid::Fields:
        case Grid::Sheet: m_rows << QStringList{c.fieldName, c.itemName}; break;
        case Grid::None: break;
        }
    }
    if (m_grid == Grid::FixedWidth) {
        // Row 0 exists because a definition without columns has already returned. A key that is a
        // person key or text item has no decimals, whatever was stored.
        QString& decimals = m_rows[0][2];
        if (isPersonKey(key) || textItem(key) || decimals.isEmpty())
            decimals = u"0"_s;
    }
}

void InterfaceWizard::keyIntoFirstRow()
{
    if (m_rows.isEmpty())
        m_rows << QStringList(gridColumns(m_grid));
    // Overwrites whatever item stood in the first row. A fixed-width key that is a number item
    // keeps decimals already entered; otherwise they become 0.
    m_rows[0][itemColumn(m_grid)] = key;
    if (m_grid == Grid::FixedWidth && (m_rows[0][2].isEmpty() || isPersonKey(key) || textItem(key)))
        m_rows[0][2] = u"0"_s;
}

std::optional<InterfaceItem> InterfaceWizard::item(const QString& itemName) const
{
    for (const InterfaceItem& i : m_items)
        if (i.name == itemName)
            return i;
    return std::nullopt;
}

bool InterfaceWizard::textItem(const QString& itemName) const
{
    const std::optional<InterfaceItem> i = item(itemName);
    // False both for number items and for names item() does not find, the person keys among them.
    // Callers that need those counted as text also ask isPersonKey().
    return i && !i->isNumber();
}

QStringList InterfaceWizard::fieldNames() const
{
    QStringList names;
    for (const SourceField& f : m_fields)
        names << f.name;
    return names;
}

bool InterfaceWizard::decimalsHidden(int row) const
{
    if (m_grid != Grid::FixedWidth || row < 0 || row >= m_rows.size())
        return false;
    // The key row hides its decimals even for a number item; other rows hide them only for text
    // items.
    return row == 0 || textItem(m_rows[row][3]);
}

void InterfaceWizard::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= gridColumns(m_grid))
        return;
    QStringList& cells = m_rows[row];
    cells[col] = text.trimmed();
    if (m_grid != Grid::FixedWidth)
        return;
    // The cell just typed stands and its partner gives way. Typing length 4 beside 4 decimals
    // lowers the decimals to 3; typing 5 decimals beside length 4 raises the length to 6.
    if (col == 1) {
        const int length = cells[1].toInt();
        if (cells[1].isEmpty())
            return;
        // Text that is no number also converts to 0, so it gets the same message and becomes 1.
        if (length == 0) {
            m_say({u"总长度不能为零！！！ "_s, Tone::Critical});
            cells[1] = u"1"_s;
        } else if (!cells[2].isEmpty() && cells[2].toInt() >= length) {
            m_say({u"总长度与小数位数不符 "_s, Tone::Critical});
            cells[2] = QString::number(length - 1);
        }
    } else if (col == 2 && !cells[2].isEmpty() && !cells[1].isEmpty()) {
        const int decimals = cells[2].toInt();
        if (cells[1].toInt() <= decimals) {
            m_say({u"总长度与小数位数不符 "_s, Tone::Critical});
            cells[1] = QString::number(decimals + 1);
        }
    } else if (col == 3 && textItem(cells[3])) {
        cells[2] = u"0"_s;
    }
}

std::optional<int> InterfaceWizard::missingCell(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    // Decimals, column 2 of the fixed-width grid, may stay empty; definition() then leaves them
    // unset.
    const QList<int> required = m_grid == Grid::FixedWidth ? QList<int>{0, 1, 3} : QList<int>{0, 1};
    for (int col : required)
        if (m_rows[row][col].trimmed().isEmpty())
            return col;
    return std::nullopt;
}

int InterfaceWizard::addRow(int row)
{
    // The new row goes below the given one but never above the key row: with 3 rows, -1 gives
    // position 1 and 7 gives position 3. The key row must exist, which keyIntoFirstRow() ensures.
    const int at = std::clamp(row + 1, 1, int(m_rows.size()));
    m_rows.insert(at, QStringList(gridColumns(m_grid)));
    return at;
}

bool InterfaceWizard::deleteRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // The key row is refused before any question is asked, because other methods take row 0 to be
    // the key.
    if (row == 0) {
        m_say({u"不能删除关联项目所在行  ！"_s, Tone::Critical});
        return false;
    }
    if (!m_say({u"   是否删除当前行？   "_s, Tone::Question, Choice::YesNo}))
        return false;
    m_rows.removeAt(row);
    return true;
}

std::optional<QString> InterfaceWizard::finish()
{
    m_focus = Focus::None;
    m_error = {};
    const int itemCol = itemColumn(m_grid);
    // Empty cells are looked for first, since the checks below compare and convert the cell texts.
    for (int r = 0; r < m_rows.size(); ++r)
        if (const std::optional<int> col = missingCell(r)) {
            refuse(u" 请输入文件格式表格中信息  ！"_s, Focus::Grid, Tone::Information, r, *col);
            return std::nullopt;
        }
    // The search does not stop at the first hit, so the focus goes to the later row of the last
    // pair found: items A, B, A, B in rows 0 to 3 lead to row 3. The key row takes part as well.
    int duplicate = -1;
    for (int r = 0; r < m_rows.size(); ++r)
        for (int s = r + 1; s < m_rows.size(); ++s)
            if (m_rows[r][itemCol] == m_rows[s][itemCol])
                duplicate = s;
    if (duplicate >= 0) {
        refuse(u" 数据接口不允许工资项目重复  ！"_s, Focus::Grid, Tone::Information, duplicate, itemCol);
        return std::nullopt;
    }
    if (m_grid == Grid::FixedWidth) {
        for (int r = 0; r < m_rows.size(); ++r) {
            const std::optional<InterfaceItem> i = item(m_rows[r][3]);
            // Names without an item, such as the person keys, have no length to compare. A column
            // of 10 for an item of 8 brings the question; accepting it moves on to the next row,
            // declining puts the focus on the length.
            if (!i || m_rows[r][1].toInt() <= i->length)
                continue;
            if (!m_say({u" 数据设置超长，可能导致错误  ！"_s, Tone::Warning, Choice::OkCancel})) {
                refuse({}, Focus::Grid, Tone::Information, r, 1);
                return std::nullopt;
            }
        }
    }
    if (m_grid == Grid::Fields || m_grid == Grid::Sheet) {
        for (int r = 0; r < m_rows.size(); ++r) {
            const SourceField* field = nullptr;
            for (const SourceField& f : m_fields)
                if (f.name == m_rows[r][0])
                    field = &f;
            if (!field) {
                refuse(u" 所选字段不存在，请修改  ！"_s, Focus::Grid, Tone::Critical, r, 0);
                return std::nullopt;
            }
            if (field->kind == SourceField::Kind::Other) {
                refuse(u" 所选字段类型不能导入，请修改  ！"_s, Focus::Grid, Tone::Critical, r, 0);
                return std::nullopt;
            }
            // Text fields go only with person keys and text items, and those accept nothing but
            // text fields. A number item on a text field is therefore refused, as is a text item
            // on a number field.
            const bool text = isPersonKey(m_rows[r][1]) || textItem(m_rows[r][1]);
            if ((field->kind == SourceField::Kind::Text) != text) {
                refuse(u" 所选字段类型不一致，请修改  ！"_s, Focus::Grid, Tone::Critical, r, 0);
                return std::nullopt;
            }
        }
    }
    const Result<QString> id = m_store.save(definition());
    if (!id.ok()) {
        m_error = id.error();
        logged(lcClosing(), id.error(), u"saving the interface "_s + name);
        // A Refused error is taken as a name conflict and leads back to the name; other errors
        // show their own text and set no focus.
        if (id.is(ErrorKind::Refused))
            refuse(u" 接口文件名称不允许重复  ！"_s, Focus::Name);
        else
            refuse(jkmsg::failure(u"保存失败："_s, id.error()), Focus::None, Tone::Critical);
        return std::nullopt;
    }
    return *id;
}

InterfaceDef InterfaceWizard::definition() const
{
    InterfaceDef d;
    d.grade = m_grade;
    d.id = m_edit ? m_edit->id : QString();
    d.name = name.trimmed();
    d.keyName = key;
    // A person key has no item, so the key's id is 0, the same value its column receives below.
    const std::optional<InterfaceItem> keyItem = isPersonKey(key) ? std::nullopt : item(key);
    d.keyNum = keyItem ? keyItem->id : 0;
    d.fileName = path.trimmed();
    switch (m_grid) {
    case Grid::FixedWidth: d.kind = SourceKind::FixedWidth; break;
    case Grid::Delimited: d.kind = SourceKind::Delimited; break;
    // The Fields grid does not say which database kind it holds, so the file type decides.
    case Grid::Fields: d.kind = type == FileType::Access ? SourceKind::Access : SourceKind::DBase; break;
    case Grid::Sheet:
    case Grid::None: d.kind = SourceKind::Spreadsheet; break;
    }
    d.format = format;
    d.operatorName = m_operator;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QStringList& cells = m_rows[r];
        InterfaceColumn c;
        // Columns are numbered from 1 in grid order, so the key is column 1.
        c.number = r + 1;
        c.itemName = cells[itemColumn(m_grid)];
        const std::optional<InterfaceItem> i = isPersonKey(c.itemName) ? std::nullopt : item(c.itemName);
        c.itemId = i ? i->id : 0;
        switch (m_grid) {
        case Grid::FixedWidth:
            c.start = cells[0].toInt();
            c.length = cells[1].toInt();
            // An empty cell leaves the decimals unset, which loadStored() shows as an empty cell
            // again, apart from the key row; a typed 0 stays 0.
            if (!cells[2].isEmpty())
                c.decimals = cells[2].toInt();
            break;
        case Grid::Delimited: c.strNum = cells[0].toInt(); break;
        case Grid::Fields:
        case Grid::Sheet:
            c.fieldName = cells[0];
            if (type == FileType::Access)
                c.tableName = table;
            break;
        case Grid::None: break;
        }
        d.columns << c;
    }
    return d;
}

} // namespace wj::closing
