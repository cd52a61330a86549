#pragma once

#include "closing/interfacestore.h"
#include "closing/sourceprogram.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace wj::closing {

// What the wizard says to the operator; the window shows it with the title
// "数据接口" and answers whether the operator went on (Yes or OK).
struct WizardNotice
{
    enum class Tone
    {
        Information,
        Critical,
        Warning,
        Question,
    };
    enum class Choice
    {
        None,     // OK only
        YesNo,    // question: Yes goes on
        OkCancel, // warning: Cancel preselected, OK goes on
    };
    QString text;
    Tone tone = Tone::Information;
    Choice choice = Choice::None;
};

// The definition wizard of a data interface without its window: the start
// page's checks, the text format, the Access table, the column grid with its
// rules, the checks of 完成 and the save. The window shows its state and hands
// each action to it; what must be said goes through the injected Say.
class InterfaceWizard
{
public:
    using Say = std::function<bool(const WizardNotice&)>;
    // Whether the operator may see the item of that name.
    using MayView = std::function<bool(const QString& itemName)>;

    enum class FileType
    {
        Text,
        DBase,
        Access,
        Spreadsheet,
    };
    enum class Page
    {
        Start,
        TextFormat,
        AccessTable,
        Columns,
    };
    // Where the operator is sent after a refusal.
    enum class Focus
    {
        None,
        Name,
        Path,
        Key,
        Table,
        Grid,
    };
    // The column grid's layouts; cells are those after 序号.
    enum class Grid
    {
        None,
        FixedWidth, // 起始位置, 长度, 小数位数, 对应工资项目
        Delimited,  // 字串序号, 对应工资项目
        Fields,     // 数据来源, 对应工资项目 (dBase, Access)
        Sheet,      // 数据源文件列, 工资项对应列
    };
    // The state of a check box of the text format page and of its list.
    struct FormatControl
    {
        bool ticked = false;
        bool enabled = true;
        bool listEnabled = true;
    };
    // 数值型有小数点, 数值型有千位分隔符, 字符型补位符, 数值型补位符, 项目间分隔符, 括项目的符号.
    struct FormatControls
    {
        FormatControl dot, thousands, textFill, numberFill, separator, encloser;
    };

    static const QString& defaultName();
    static QString defaultPath();
    static FormatControls formatDefaults(bool delimited);
    static int gridColumns(Grid grid) { return grid == Grid::FixedWidth ? 4 : grid == Grid::None ? 0 : 2; }
    static int itemColumn(Grid grid) { return gridColumns(grid) - 1; }

    InterfaceWizard(InterfaceStore& store, SourceProgram& program, QString grade, QString operatorName, Say say,
                    MayView mayView = {});

    // The item lists and, for an id, the definition it redefines.
    Status open(const QString& id = {});
    bool editing() const { return m_edit.has_value(); }

    // The start page.
    QString name;
    QString path;
    QString key;
    FileType type = FileType::Text;
    const QStringList& keyList() const { return m_keyList; }
    const QStringList& itemList() const { return m_itemList; }

    // The text format page; choosing a format restores its defaults.
    bool delimited = false;
    TextFormat format;
    FormatControls controls = formatDefaults(false);
    void chooseFormat(bool isDelimited);
    void restoreDefaults() { chooseFormat(delimited); }
    // Ticking a box of a list (字符型补位符, 数值型补位符, 项目间分隔符, 括项目的符号).
    void tick(FormatControl FormatControls::*control, bool on);

    // The Access table page.
    const QStringList& tables() const { return m_tables; }
    QString table;

    // The column grid: rows of cells after 序号; row 0 (序号 1) is the key.
    Grid grid() const { return m_grid; }
    const QList<QStringList>& rows() const { return m_rows; }
    // The drop-down of the source column: the staged fields' names.
    QStringList fieldNames() const;
    // Whether a fixed-width row's decimals are drawn in white (key row, text item).
    bool decimalsHidden(int row) const;
    // A cell edited to text, its rules applied (lengths and decimals kept in step).
    void setCell(int row, int col, const QString& text);
    // Leaving a row: the first empty required cell, or nothing.
    std::optional<int> missingCell(int row) const;
    // 增加行: an empty row below that one; answers the new row.
    int addRow(int row);
    // 删除行: asks, then removes; answers whether the row went.
    bool deleteRow(int row);

    Page page() const { return m_page; }
    // <下一步> of the start, text format or table page; false with focus set when refused.
    bool next();
    // <上一步>.
    void back();
    // 完成's checks and the save; answers the id, nothing when refused (focus
    // and row set) or when the save failed (error kept).
    std::optional<QString> finish();
    Focus focus() const { return m_focus; }
    int focusRow() const { return m_focusRow; }
    int focusCol() const { return m_focusCol; }
    const Error& error() const { return m_error; }

    // The definition the grid stands for.
    InterfaceDef definition() const;

private:
    bool refuse(const QString& text, Focus focus, WizardNotice::Tone tone = WizardNotice::Tone::Information,
                int row = -1, int col = -1);
    bool checkStart();
    void stage(SourceKind kind, const QString& table);
    void enterColumns(Grid grid);
    void loadStored();
    void keyIntoFirstRow();
    std::optional<InterfaceItem> item(const QString& name) const;
    bool textItem(const QString& name) const;

    InterfaceStore& m_store;
    SourceProgram& m_program;
    QString m_grade;
    QString m_operator;
    Say m_say;
    MayView m_mayView;

    std::optional<InterfaceDef> m_edit;
    QList<InterfaceItem> m_items;
    QStringList m_keyList;
    QStringList m_itemList;
    QStringList m_tables;
    QList<SourceField> m_fields;
    QString m_staged; // path and table staged last
    Grid m_grid = Grid::None;
    QList<QStringList> m_rows;
    Page m_page = Page::Start;
    Focus m_focus = Focus::None;
    int m_focusRow = -1;
    int m_focusCol = -1;
    Error m_error;
};

} // namespace wj::closing
