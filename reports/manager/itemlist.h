#pragma once

#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// One item of the open category as ItemListSql answers it.
struct ItemListRow
{
    int ch1 = 0;      // iWjItem_id
    QString ch2;      // cSetWjItemName
    int ch3 = 0;      // iSetWjItemStyle: 0 number, 1 text
    int ch4 = 0;      // iSetWjItemLenth
    int iDecimal = 0; // decimals
    int ch5 = 0;      // iSetWjItemProp
    int ch6 = 0;      // iWjNum, display order
};

// ItemListSql: the items of the category with id, name, style, length,
// decimals, property and display order, in the category's item order; only
// those the item rights hold, narrowed further by a condition over the
// answer's own names (ch1 … ch6, iDecimal). The change reports' column choice,
// the change window and the user reports' sources read the items so.
Result<QList<ItemListRow>> ItemListSql(db::SuiteDatabase& db, const QString& category, const shell::AuthList& items,
                                       const db::Condition& condition = {});

// PortalLogin.Parameter with code 10: the text given (account id followed by
// a year) becomes that year's account connection; false when there is none.
using AccountParameter = std::function<bool(QString& accountAndYear)>;

// Parameter 10's text for an account year: the account id followed by the
// four-digit year, without blanks.
QString accountYearText(const QString& accId, int year);

// Whether last year's account of the login's account exists and can be
// reached: parameter 10 with the account id and the year before, written
// without blanks. No SQL crosses years.
bool LastYearAccExists(const AccountParameter& parameter10, const QString& accId, int accYear);

} // namespace wj::reports
