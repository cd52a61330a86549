#pragma once

#include "shell/windowregistry.h"

#include <QString>

// The report manager's 修改表 and 重建表 reach the definition editor and the
// regeneration dialog through these hooks, which the payroll-table engine
// registers when the main window is made.
namespace wj::shell {

// 修改表: the fixed table the report tree has selected (1 to 8), its stored
// name (gcWjbName) and the text of its tree node (the caption shown).
struct TableEditRequest
{
    int tableId = 0;
    QString storedName;
    QString nodeText;
};

// What the editor answers: saved, and the name saved (gcWjbName afterwards).
struct TableEditAnswer
{
    bool saved = false;
    QString name;
};

namespace hooks {

// frmNewTable "修改表", modal; refuses (and answers not saved) while another
// live run holds the table.
inline constexpr Hook<TableEditAnswer(const TableEditRequest&)> EditTableDefinition{u"frmNewTable"};
// frmReGenTbl_c "重新生成工资表", modal.
inline constexpr Hook<void()> RegenerateTableDefinitions{u"frmReGenTbl_c"};

} // namespace hooks

} // namespace wj::shell
