#include "items/renameitem.h"

#include "items/itemdata.h"
#include "items/itemwriter.h"
#include "items/replaceword.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/monthwrite.h"
#include "shell/statustexts.h"
#include "shell/texthelpers.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

// Rewrites each distinct text of table.column that may name the item; texts compare
// exactly, so every row holding the same text gets the same rewrite.
Status rewriteTexts(ItemWriter& writer, const QString& table, const QString& column, const QString& oldName,
                    const QString& newName)
{
    db::SuiteDatabase& db = writer.database();
    const Result<db::Rows> texts =
        db.rows(u"SELECT DISTINCT "_s + column + u" FROM "_s + table + u" WHERE lower("_s + column
                    + u") LIKE lower(?) ESCAPE '\\'"_s,
                {likeContaining(oldName)});
    if (!texts.ok())
        return texts.error();
    for (const QVariantList& row : *texts) {
        const QString text = row.value(0).toString();
        const QString rewritten = ReplaceWord(text, oldName, newName);
        if (rewritten == text)
            continue;
        if (const db::ExecResult r = writer.execute(
                u"UPDATE "_s + table + u" SET "_s + column + u" = ? WHERE "_s + column + u" = ?"_s, {rewritten, text});
            !r)
            return r;
    }
    return {};
}

} // namespace

Prompt renameButtonRefusal(const QString& name)
{
    if (isSystemFixedName(name))
        return Prompt::itemSetInfo(u"  系统固定项目，不能修改  "_s);
    if (isSystemGeneratedName(name))
        return Prompt::itemSetInfo(u"系统生成项目，不能修改！请参考工资账参数"_s);
    if (name.isEmpty())
        return Prompt::itemSetInfo(u"没有工资项目名称，不需修改！"_s);
    return {};
}

bool renameKeyAllowed(const QString& text, QChar key)
{
    if (shell::AnsiLen(text) >= 20)
        return false;
    return !isRefusedNameChar(key, text.isEmpty());
}

Prompt renameRefusal(db::SuiteDatabase& db, const QList<ItemRow>& rows, QString& newName)
{
    newName = shell::AnsiLeft(newName, 20);
    if (CheckFixItem(newName))
        return Prompt::plain(u"  不能使用系统专用名称！  "_s);
    if (newName.isEmpty())
        return Prompt::plain(u"  工资项目不能为空！  "_s);
    // Pasted text skips the key filter; the name reaches formulas at once, and must
    // read there as the one name it is.
    if (!isLegalItemName(newName))
        return Prompt::plain(u"项目名称不合法，请重新输入！"_s);
    for (const ItemRow& row : rows)
        if (row.name.compare(newName, Qt::CaseInsensitive) == 0)
            return Prompt::plain(u"  不能使用已有的工资项目名称  "_s);
    // Unanswered, the rename goes ahead: the name is no item's any more either way.
    if (answerOr(db.exists(u"SELECT 1 FROM WA_WjtblSet WHERE lower(cSetWjItemName) = lower(?)"_s, {newName}), false,
                 lcItems(), u"names of deleted items"_s))
        return Prompt::plain(u"确认退出设置后才能使用刚删除的工资项目名称  "_s);
    return {};
}

Status RenameItem(ItemWriter& writer, const QString& oldName, const QString& newName)
{
    db::SuiteDatabase& db = writer.database();
    return db::withTransaction(db, [&]() -> Status {
        // Names and formulas are what the months' marks vouch for and what
        // 项目设置 elsewhere writes: held first, in the writers' order, and the
        // name asked again as it stands now.
        if (Status held = shell::holdOpenMonths(db); !held.ok())
            return held;
        const Result<bool> taken =
            db.exists(u"SELECT 1 FROM WA_WjtblSet WHERE lower(cSetWjItemName) = lower(?)"_s, {newName});
        if (!taken.ok())
            return taken.error();
        if (taken.value())
            return Error{ErrorKind::Refused, u"  不能使用已有的工资项目名称  "_s, {}};
        if (Status s = rewriteTexts(writer, u"WA_Formula"_s, u"cWjItemFormula"_s, oldName, newName); !s.ok())
            return s;
        const db::ExecResult renamed = writer.execute(
            u"UPDATE WA_WjtblSet SET cSetWjItemName = ? WHERE cSetWjItemName = ?"_s, {newName, oldName});
        if (!renamed)
            return renamed;
        // Renamed or dropped elsewhere since the window read it: the formulas stay as they were.
        if (renamed.rowsAffected == 0)
            return Error{ErrorKind::Refused, shell::rowChangedElsewhereText(), {}};
        if (db.tableExists(u"WA_WjBItemTitle"_s))
            return rewriteTexts(writer, u"WA_WjBItemTitle"_s, u"cExpression"_s, oldName, newName);
        return {};
    });
}

void renameInWindow(QList<ItemRow>& rows, int row, QList<FormulaRow>& formulas, const QString& oldName,
                    const QString& newName)
{
    if (row >= 0 && row < rows.size())
        rows[row].name = newName;
    for (FormulaRow& f : formulas) {
        QString text = ReplaceWord(f.formula, oldName, newName);
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead) == u' ')
            ++lead;
        f.formula = text.mid(lead);
        if (f.name == oldName)
            f.name = newName;
    }
}

} // namespace wj::items
