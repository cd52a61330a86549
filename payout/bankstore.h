#pragma once

#include "payout/banklayout.h"
#include "platform/core/result.h"
#include "shell/authlist.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payout {

// A bank of WA_BankName.
struct BankName
{
    int id = 0;
    QString name;
    int numLen = 0; // iNum_Len: the account length the bank expects
};

// An item of the category as a layout may name it.
struct BankItem
{
    int id = 0;
    QString name;
    bool number = false; // a number item: its column is numeric
    int length = 0;
    int decimals = 0;
    int order = 0;       // iOrder in the category
    bool deduction = false; // iSetWjItemProp 1
};

// The month's pay-out rows of one bank: every listed person's payroll row with
// the person-file values the layout asks for, by person number.
struct PayoutRow
{
    QString num;
    QString name;
    QString dept;    // the month row's department
    QString account; // WA_psn.cAccount
    QVariantList wjData; // in the order of the columns asked for
    QVariantList psn;
};

// All SQL of the bank pay-out: layouts, methods, the pay-out rows and the
// remembered file. Every value is bound; column names come only from checked
// identifiers. Failures come back with the database's reason.
class BankStore
{
public:
    explicit BankStore(db::SuiteDatabase& db);
    virtual ~BankStore();
    BankStore(const BankStore&) = delete;
    BankStore& operator=(const BankStore&) = delete;

    db::SuiteDatabase& database() { return m_db; }

    Result<QList<BankName>> bankNames();
    // The category's WA_Bank rows by bank id.
    Result<QList<BankRow>> banks(const QString& grade);
    // The category's bank in use; empty when none.
    Result<std::optional<BankRow>> bankInUse(const QString& grade);
    // A bank's detail columns and marker items in their order (iSeq).
    Result<QList<BankColumn>> columns(const QString& grade, int bankId);
    Result<QList<MarkerItem>> marker(const QString& grade, int bankId);
    Result<std::optional<BankMethod>> method(const QString& grade, int bankId);
    // Everything of the layout in use; bank.id 0 when the category uses none.
    Result<BankLayout> layoutInUse(const QString& grade);

    // Saves a layout under a bank and makes that bank the one in use: its WA_Bank
    // row added when missing, the use flags, its columns and marker items
    // replaced. One transaction: a failure writes nothing.
    virtual Status saveLayout(const QString& grade, const BankName& bank, const QList<BankColumn>& columns,
                              const QList<MarkerItem>& marker);
    // Saves the bank's iBw and its WA_BankPar row in one transaction.
    virtual Status saveMethod(const QString& grade, int bankId, int iBw, const BankMethod& method);
    // The folder and file title of the last file written.
    Status rememberFile(const QString& grade, int bankId, const QString& folder, const QString& fileName);
    // The list's column widths, column k into the layout row of sequence k + 1;
    // failures are ignored, as closing the list does.
    void storeWidths(const QString& grade, int bankId, const QList<int>& widths);

    // The items of the category by id (fixed items included).
    Result<QHash<int, BankItem>> categoryItems(const QString& grade);
    // The numbers of the additional personnel fields that exist.
    Result<QSet<int>> extraFields();
    // The number of the additional field named name, 0 when there is none.
    Result<int> extraFieldNumber(const QString& name);
    // The first additional field whose name holds "身份证号", 0 when there is none.
    Result<int> idCardField();

    // The month's rows of the persons paid through bank bankId: active payroll
    // rows joined to the person file on category, number and name, the person's
    // bank (empty counts 0) equal to bankId, the month row's department within
    // the rights. wjDataColumns and psnColumns must be checked identifiers.
    virtual Result<QList<PayoutRow>> payoutRows(const QString& grade, int month, int bankId,
                                                const shell::AuthList& rights, const QStringList& wjDataColumns,
                                                const QStringList& psnColumns);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::payout
