#pragma once

#include "platform/core/result.h"

#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

// The module's place in the suite's report list: three folders and nineteen
// reports with consecutive ids, the ten fixed payroll tables in id order and
// then the nine analyses by kind. The first id (the signature sheet's) is the
// base of every report-tree node id (giSignTblId): base + 0 … 9 are the tables,
// base + 10 … 18 the analyses, any other id a user report.
namespace wj::reports {

inline constexpr int kTableNodes = 10;
inline constexpr int kAnalysisNodes = 9;
inline constexpr int kModuleNodes = kTableNodes + kAnalysisNodes;

inline const QString kTablesFolder = QStringLiteral("工资表");
inline const QString kAnalysesFolder = QStringLiteral("工资分析表");
inline const QString kUserFolder = QStringLiteral("自定义报表");
inline const QString kSystemId = QStringLiteral("WA");

// The analyses' names by kind 0 … 8.
const QStringList& analysisNames();

// Seeds, where absent, the folders 工资表, 工资分析表 and 自定义报表 of system
// "WA", and, when the list has no "工资发放签名表" of "WA", the nineteen
// reports from the id after the list's highest. The dictionary's tables must
// exist; the caller holds the transaction.
Status seedReportTree(db::SuiteDatabase& db);

} // namespace wj::reports
