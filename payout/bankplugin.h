#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtPlugin>

namespace wj::payout {

// What a bank plug-in is given: a read-only copy of the month's pay-out rows
// and where they come from. It never sees the login or the database.
struct BankPluginContext
{
    QString account;
    int year = 0;
    int month = 0;
    QDate loginDate;
    QString category;
    QString bankName;
    QString bankCode;
};

struct BankPluginRows
{
    // "cPsn_Num", "cPsn_Name", "cDept_Num", "caccount", then the visible item columns "F_<id>".
    QStringList columns;
    QList<QVariantList> rows;
};

struct BankPluginResult
{
    bool ok = false;
    QString message;       // shown when not ok
    QByteArray file;       // saved through the save dialog when ok
    QString suggestedName;
};

// The interface a bank's Qt plug-in implements.
class BankPlugin
{
public:
    virtual ~BankPlugin() = default;
    virtual BankPluginResult Execute(const BankPluginRows& rows, const BankPluginContext& context) = 0;
};

} // namespace wj::payout

#define WjBankPlugin_iid "wj.payout.BankPlugin/1.0"
Q_DECLARE_INTERFACE(wj::payout::BankPlugin, WjBankPlugin_iid)
