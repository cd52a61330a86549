#pragma once

#include "platform/db/suitedatabase.h"
#include "testsupport/queryplans.h"

#include <QList>
#include <QString>

namespace wj::test {

// March 2024 of category 001 (two departments, one person category, three
// number items) with `persons` persons, and no statistics for the month and
// the person file: a month written since its last analysis, before the
// server's upkeep came. Empty when made, else why not.
QString buildUnanalysedMonth(db::SuiteDatabase& db, int persons);

// Of plans, the statements that join the person file, and each loop of
// theirs that reads WA_psn or WA_WjData again for every row rather than
// looking the person up by number, with its plan.
struct PersonFileJoins
{
    int statements = 0;
    QString rereads; // empty when every such loop is a lookup
};
PersonFileJoins personFileJoins(const QList<StatementPlan>& plans);

} // namespace wj::test
