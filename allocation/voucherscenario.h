#pragma once

#include "payroll/calcscenario.h"
#include "platform/core/result.h"
#include "platform/money/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class ModuleRegistries;
}

namespace wj::allocation {

// A voucher scenario for wjvoucher: a wjcalc scenario (its month the
// business month) and what an allocation needs around it: the chart of
// accounts, the voucher signs, the allocation types with their composition
// and the allocation dialog's remembered choice.
struct VoucherScenario
{
    struct Subject
    {
        QString code;
        QString name;
        bool detail = true;
        bool controlled = false;
        // Auxiliary accounting: person, customer, supplier, item, department;
        // nothing stores Null.
        std::optional<bool> person, customer, supplier, item, department;
    };
    struct Sign
    {
        QString sign;
        QString name;
    };
    struct Type
    {
        int id = 0;
        QString name;
        money::Decimal ratio = money::Decimal::fromInt(100);
        bool merge = false;
    };
    struct Composition
    {
        int type = 0;
        QString department;
        int personCategory = 0;
        QString item; // an item's name
        QString debit;
        QString credit;
    };
    struct Choice
    {
        QList<int> types;
        QStringList departments;
        int style = 1; // 0 to departments, 1 to persons
        bool detail = true;
    };

    payroll::CalcScenario calc;
    // The month's marks as loaded: calculated with the settings the scenario
    // leaves, and summed (each default true).
    bool calculated = true;
    bool summed = true;
    QList<Subject> subjects;
    std::optional<QList<Sign>> signs; // nothing: the suite's four
    QList<Type> types;
    QList<Composition> compositions;
    Choice choice;

    // Nothing, with the reason, for text that is no scenario, has a value of
    // the wrong type or names a type, item, department or person category it
    // does not have.
    static std::optional<VoucherScenario> fromJson(const QByteArray& json, QString* error);
};

// Loads the scenario into an account database made through registries: the
// month (its rows as given, summed and marked calculated as the scenario
// says), the subjects, signs, types, compositions and the remembered choice.
Status loadVoucherScenario(db::SuiteDatabase& db, const shell::ModuleRegistries& registries,
                           const VoucherScenario& scenario);

// What wjvoucher prints: the category's allocation rows, the ledger's 'WA'
// entries and the pending links, each as "# table", a header and its rows in
// key order (run ids, processes and start times left out: they differ from
// run to run).
Result<QString> voucherTablesCsv(db::SuiteDatabase& db, const QString& grade);

} // namespace wj::allocation
