#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class Notifier;
}

namespace wj::reports {

// The three data sources of user reports: what they are called and how the
// designer names them.
struct UserReportSource
{
    const char16_t* table;
    const char16_t* define;
};
inline constexpr UserReportSource kDetailSource{u"WATmp_UseTable", u"个人明细数据表"};
inline constexpr UserReportSource kSummarySource{u"WATmp_UseTableHZ", u"工资汇总数据表"};
inline constexpr UserReportSource kPersonSource{u"WATmp_UseTablePsn", u"人员档案数据表"};

// What InitRep works with.
struct UserReportEnv
{
    db::SuiteDatabase* db = nullptr;
    QString category;
    // The operator's rights in the category: only their departments' rows and
    // their items' columns go into the sources.
    shell::AuthList items = shell::AuthList::all();
    shell::AuthList depts = shell::AuthList::all();
    shell::Notifier* notifier = nullptr;
    // The portal's named lock over the report dictionary ("WARPTDEF"): waits
    // briefly for another workstation; false when still held, the refusal said.
    std::function<bool()> lockDictionary;
    std::function<void()> unlockDictionary;
};

enum class InitRepOutcome
{
    Built,       // the three sources exist and the dictionary lists them
    NameClash,   // an item or additional field bears a fixed column's name: said
    NoData,      // "当前无数据。  "
    NoSummary,   // "当前无工资汇总数据。  "
    LockRefused, // the dictionary was locked elsewhere: said
    Failed,      // "数据源生成失败：" + the database's reason
};

// InitRep: makes the three data sources of user reports from the open
// category and registers them in the report dictionary.
//
// - The sources are TEMP tables of the run's connection under their fixed
//   names: another workstation's InitRep never drops a report's data under it.
//   Each is one statement that also counts the distinct months of its own rows
//   into its last column 月数; the rows' order (部门编号, 人员编号; the
//   summary's 部门编号, 人员类别) is kept as an index of the source.
// - 个人明细数据表 (WATmp_UseTable): every month's payroll rows of active
//   persons whose person file entry has the same number and name; 人员档案数据表
//   (WATmp_UseTablePsn) the same rows with the stop and transfer flags and the
//   additional fields, stopped and transferred persons included;
//   工资汇总数据表 (WATmp_UseTableHZ) the monthly summary. Only rows of the
//   operator's departments and columns of the operator's items.
// - Before anything runs, every item name is compared with the fixed columns of
//   the sources it joins, and every additional field with the person source's,
//   without regard to letter case and surrounding blanks; 月数 is one of them.
//   A clash says so and builds nothing. Names then become columns exactly as
//   they are, quoted.
// - The sources are made in one transaction: a category without payroll data,
//   or without a summary, says so and leaves the run's earlier sources as they
//   were. The module's dictionary rows (those of the three sources and of the
//   older 个人明晰数据表) are replaced afterwards in one transaction under the
//   dictionary's lock; a failure leaves the old rows.
class UserReportSources
{
public:
    explicit UserReportSources(UserReportEnv env);

    InitRepOutcome InitRep();

    // The clash message: the prefix ("工资项目中 [", "工资汇总表中 [",
    // "人员附加信息中 ["), the name, the rest of the Part's text.
    static QString clashText(const QString& prefix, const QString& name);
    static QString failedText(const QString& reason);

    // The fixed columns of each source, in order; 月数 comes last in every one.
    static const QStringList& detailColumns();
    static const QStringList& summaryColumns();
    static const QStringList& personColumns();

private:
    InitRepOutcome fail(const Error& error, const QString& doing);
    void say(const QString& text, int icon);

    UserReportEnv m_env;
};

} // namespace wj::reports
