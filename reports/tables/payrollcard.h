#pragma once

#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/tables/cardstore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

struct WjbRun;

// What the payroll card works with: the open category, the business month
// (giMonth) and the run's work table built for the chosen persons.
struct CardEnv
{
    db::SuiteDatabase* db = nullptr;
    CardStore* store = nullptr;
    const WjbRun* run = nullptr;
    QString category;
    int month = 0;
};

// A column row the card shows as a grid row.
struct CardRow
{
    QString caption;
    int work = 0;        // n of the work table's C_n
    bool number = false; // a number column: totalled and averaged
    int decimals = 0;    // gColDecimals
};

// One card as the grid shows it: row 0 the captions, then a row per shown
// column row, each with its texts and its raw values (the month values, the
// average and the total; Null where the cell is empty by nature).
struct CardSheet
{
    QStringList captions;
    QList<QStringList> texts;
    QList<QVariantList> values;
    // The person's labels; nothing leaves the labels on show as they are.
    std::optional<CardLabels> labels;
    // The person had a row in one of the months.
    bool hasRows = false;
};

inline const QString kCardItemCaption = QStringLiteral("项目");
inline const QString kCardAverageCaption = QStringLiteral("月 均");
inline const QString kCardTotalCaption = QStringLiteral("年 度 合 计");

// The payroll card (frmWjK3) as logic: the column rows the operator may see,
// the persons of the card and one person's year. A card costs three
// statements: the person's months, the person's labels and every total at once.
class PayrollCard
{
public:
    PayrollCard(CardEnv env, TableWindowRequest request);

    // RecSetA with its kinds and decimals, then the person list (PsnList).
    Status load();

    const TableWindowRequest& request() const { return m_request; }
    const QList<WjbColumn>& RecSetA() const { return m_definitions; }
    const QList<CardRow>& rows() const { return m_rows; }
    const QList<CardPerson>& PsnList() const { return m_persons; }
    // Per shown row: the decimals of the item its expression names (100 when it
    // names none, 0 without an expression).
    QList<int> gColDecimals() const;

    // The card without a person: captions and the rows' captions, labels empty.
    CardSheet emptyCard() const;
    // ShowCard: the person's months 1 … giMonth, the average over the months
    // with a row (a row holding 0 counts) and the total; text rows have neither.
    // progress gets 0 … 100 per step. A person without a row keeps the labels on
    // show; a person without a person-file row, or a statement that fails, is an
    // error (logged): the window shows the empty card then.
    Result<CardSheet> ShowCard(const CardPerson& person, const std::function<void(int)>& progress = {}) const;

private:
    int columnCount() const { return m_env.month + 3; }
    CardSheet skeleton() const;

    CardEnv m_env;
    TableWindowRequest m_request;
    QList<WjbColumn> m_definitions;
    QList<CardRow> m_rows;
    QList<CardPerson> m_persons;
};

// A message of the chooser as it is shown, and where the focus goes after it.
struct ChooserMessage
{
    enum class Icon
    {
        Information,
        Warning,
        Critical,
    };
    enum class Focus
    {
        None,
        PsnName,
        PsnNum,
    };
    QString text;
    Icon icon = Icon::Information;
    QString title;
    Focus focus = Focus::None;
};

// A node of the chooser's tree, parents before their children, a
// department's persons before its sub-departments.
struct CardNode
{
    enum class Kind
    {
        Root,
        Department,
        Person,
    };
    Kind kind = Kind::Root;
    QString key;   // "d", "d" + code, "P" + number
    QString text;
    QString code;  // the department's code, the person's department's
    QString num;   // a person's stored number
    int parent = -1;
    QList<int> children;
};

// What the chooser works from.
struct CardChooserEnv
{
    db::SuiteDatabase* db = nullptr;
    CardStore* store = nullptr;
    QString category;
    int month = 0;
    QString accName;    // gcAccName: the root's text
    QString codingRule; // cDepLevel
    shell::AuthList depts;
    // PortalLogin.IsAccMaster.
    std::function<bool()> isAccMaster;
};

inline const QString kCardTitle = QStringLiteral("工资表");

// The payroll card's person chooser (frmWjK) as logic: the tree of the
// permitted departments and their paid persons of the business month, the
// clicks and typing that make the choice, and its check. The typed texts are
// only ever bound values.
class CardChooser
{
public:
    explicit CardChooser(CardChooserEnv env);

    // FillPsnTree. Without a department right the tree stays empty and
    // HasDeptAuth is false: the message to show then comes back.
    Result<std::optional<ChooserMessage>> load();
    bool HasDeptAuth() const { return m_hasDeptAuth; }
    const QList<CardNode>& nodes() const { return m_nodes; }
    int nodeOfKey(const QString& key) const;

    // A click on a node: the texts and strDeptCode follow it.
    void clickNode(int node);
    int selected() const { return m_selected; }
    const QString& strDeptCode() const { return m_strDeptCode; }

    // The dialog's texts.
    QString DeptName;
    QString PsnNum;
    QString PsnName;

    // cmbOK's state.
    bool UpdateOkButton() const;
    // A person in the node's subtree (the node itself, its first child or deeper).
    bool SubtreeHasPsn(int node) const;

    // Enter in PsnNum: the person's name into PsnName, or the message saying
    // there is none within the rights (and the chosen department).
    Result<std::optional<ChooserMessage>> enterNumber();

    // CheckChoice and what it chose.
    struct Choice
    {
        std::optional<ChooserMessage> refusal; // nothing: the dialog may close
        db::Condition condition;               // over the detail build's fields
        shell::SelDept gSelDept;               // a department's choice
    };
    Result<Choice> CheckChoice();

    // 1 … 12 as text.
    static bool IsValidMonth(const QString& text);

private:
    CardChooserEnv m_env;
    QList<CardNode> m_nodes;
    bool m_hasDeptAuth = true;
    int m_selected = -1;
    QString m_strDeptCode;
};

} // namespace wj::reports
