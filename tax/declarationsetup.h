#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"
#include "tax/declarationreport.h"
#include "tax/declarationsettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace wj::tax {

class DeclarationStore;

// The settings dialog's logic: the month range, the threshold in 万 and the two
// amount columns offered from the summed entries of the field list.
class RatePaySettings
{
public:
    RatePaySettings(DeclarationStore& store, const shell::AuthList& items);

    // What the dialog shows when it opens.
    struct Shown
    {
        QStringList captions; // Combo1 / Combo2
        QStringList keys;     // Combo3 / Combo4: table word "." column
        int one = -1;         // the selected entries
        int two = -1;
        QString begin;
        QString end;
        QString max; // in 万
    };
    Shown load();

    // valid: a number whose whole part is 1 to 12. message is set for a number out of range.
    static bool valid(const QString& text, QString* message);
    // How a threshold in yuan shows in 万: below 10000 with one decimal, else plainly.
    static QString maxText(qint64 yuan);
    // The typed threshold's check: the message to show before the box goes back to "12", or empty.
    static QString checkMax(const QString& text);
    // The threshold in 万 as whole yuan.
    static std::optional<qint64> maxValue(const QString& text);

    // OK: empty when written, else the message to show ("项目设置不能一样!" or
    // "保存失败！" and the database's reason); nothing is written then.
    QString save(const QString& begin, const QString& end, const QString& max, int one, int two);

private:
    DeclarationStore& m_store;
    QList<RatePayField> m_offered;
};

// The column settings' logic: the grid of the column list, its editing rules, the
// save and the refill of the report from it.
class RatePayColumns
{
public:
    RatePayColumns(DeclarationStore& store, const shell::AuthList& items);

    // Loads the field list and the stored rows; the reason when the rows cannot be read.
    Status load();
    const QList<RatePayField>& fields() const { return m_fields; }
    QList<ItemsGridRow>& rows() { return m_rows; }
    const QList<ItemsGridRow>& rows() const { return m_rows; }

    static bool isDefault(const QString& name); // one of the five default columns
    static bool isFixed(const QString& name);   // 税款所属期, 人员编号, 人员姓名
    // The drop-down of a 栏目 cell: every entry's title, none for a default column.
    QStringList choices(int row) const;

    // Typed cells; each answers the message to show, empty when there is none.
    QString typeName(int row, const QString& text);
    QString typeNumber(int row, const QString& text);
    static QString typeGenerated(); // 汇总 and 显示
    void toggleShow(int row);

    void add();
    QString remove(int row); // "默认显示列不容许删除！" for a default column
    // ∧ / ∨: the row's new index, or nothing when it does not move.
    std::optional<int> move(int row, int by) const;
    void swap(int row, int other);

    // SaveItemRows. duplicate is told about each later duplicate before it goes.
    struct SaveOutcome
    {
        bool saved = false;
        QString message; // "保存成功！", a refusal, or "保存失败！" and the reason
    };
    SaveOutcome save(const std::function<void(const QString&)>& duplicate);

    bool IsSave = true;

private:
    DeclarationStore& m_store;
    shell::AuthList m_items;
    QList<RatePayField> m_fields;    // what the operator is offered
    QList<RatePayField> m_allFields; // what a save looks a title up in
    QList<ItemsGridRow> m_rows;
};

inline const QString kDefaultColumnText = QStringLiteral("默认显示列不容许删除！");
inline const QString kColumnsTitle = QStringLiteral("个人纳税所得申报");
inline const QString kSaveFirstText = QStringLiteral("请首先保存列表！");
inline const QString kSameAmountsText = QStringLiteral("项目设置不能一样!");

} // namespace wj::tax
