#pragma once

#include "payout/bankplugin.h"
#include "payout/banklist.h"

#include <optional>

namespace wj::payout {

// The bank code a plug-in configuration is chosen by.
QString getBankID(const QString& strBankName);

// What "BankConfig.xml" in folder/BANK says for a bank code: a notice to show,
// or the plug-in's name; neither when its bank element has no facadeclass.
struct BankConfigChoice
{
    std::optional<Notice> notice;
    QString facadeClass;
};
BankConfigChoice readBankConfig(const QString& folder, const QString& bankCode);

// The rows handed over: the listed persons with their account and the payroll
// columns the list read, which are only items the operator may see.
BankPluginRows pluginRows(const BankList& list);

// The user's cache folder for the copies of plug-ins being loaded.
QString pluginCopyFolder();

// Loads the allowed plug-in name from folder's allow list and runs it. A name
// not listed, a changed file or a failed load gives the refusal notice and
// nothing is loaded. What is loaded is a private copy in copyFolder whose own
// bytes were checked, removed once loaded.
struct PluginRun
{
    std::optional<Notice> notice;
    BankPluginResult result;
};
PluginRun BankFacatory(const QString& strfacadecls, const QString& folder, const BankPluginRows& rows,
                       const BankPluginContext& context, const QString& copyFolder = pluginCopyFolder());

} // namespace wj::payout
