#pragma once

#include "payroll/changecontext.h"
#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

// One person's page of the page edit: the header, the three totals and one
// line per other item the operator may see.
struct PersonPage
{
    struct Line
    {
        ChangeItem item;
        QVariant stored; // Null when empty
        QString text;    // as shown: numbers formatted, 0 and Null empty
    };
    QString number;
    QString name;
    QString department;
    QString personCategory;
    QString departmentCode;
    QList<Line> lines;
    // 应发合计, 扣款合计, 实发合计: the text, and whether the operator may see it.
    QString totals[3];
    bool totalShown[3] = {false, false, false};
};

// The page edit of one person's month row (frmDataInput without the window).
// Mode 2 walks the change window's active rows; mode 1 shows the person card's
// person, whose row may have pay stopped, read-only.
class PageEdit
{
public:
    enum class Saved
    {
        Written,     // the changed columns were written and the month's marks cleared
        Unchanged,   // nothing differed: nothing written
        Refused,     // an entry is no number, or the page may not be written
        NoRight,     // a row the save would write lies outside the rights: nothing written
        MonthClosed, // the month was closed meanwhile, here or elsewhere: nothing written, the page read-only
        LockRefused, // "SYSLOCK11" is held elsewhere: nothing written
        InUse,       // another workstation holds the month or its rows: nothing written, error() says so
        Failed,      // the database refused: nothing written
    };
    struct Lock
    {
        std::function<bool()> take;
        std::function<void()> release;
    };

    // items: tblitem, the category's items in order.
    PageEdit(db::SuiteDatabase& db, ChangeWindowContext context, QList<ChangeItem> items, ChangeWindowRights rights,
             int mode);

    // Reads the person's row; false when the month has no such row the
    // operator may see (or the database failed: error()).
    bool load(const QString& number, const QString& name = {});
    const PersonPage& page() const { return m_page; }
    bool hasPerson() const { return !m_page.number.isEmpty(); }

    bool readOnly() const;
    bool okEnabled() const;
    // "查询状态" or "变动状态".
    QString stateText() const;

    // The cell's text for an entry on a number item: nothing when refused
    // (it does not begin with a digit); empty for 0.
    static std::optional<QString> numberEntry(const QString& text, int decimals);

    // Saves the page's texts (one per line) under the lock, in one statement.
    Saved save(const QStringList& texts, const Lock& lock);
    QString error() const { return m_error; }
    static QString saveFailedMessage() { return QStringLiteral("数据存盘失败，请稍后再试。  "); }
    static QString noRightMessage() { return QStringLiteral("没有该部门或项目的数据权限，不能修改！"); }

private:
    db::SuiteDatabase& m_db;
    ChangeWindowContext m_context;
    QList<ChangeItem> m_items;
    ChangeWindowRights m_rights;
    int m_mode;
    PersonPage m_page;
    QString m_error;
};

} // namespace wj::payroll
