#pragma once

#include "payout/banklist.h"
#include "payout/bankplugin.h"

#include <QByteArray>
#include <QDate>
#include <QDomDocument>
#include <QList>
#include <QString>

#include <optional>

namespace wj::payout {

// One person of the one-bank export: the account, the name and the net pay.
struct IcbcPayee
{
    QString account;
    QString name;
    money::Currency pay;
};

// The payees of the pay-out rows handed to a bank's export: account, name and
// net pay (item 3). Empty when the rows hold no net pay column, which happens
// when the operator may not see that item.
std::optional<QList<IcbcPayee>> icbcPayees(const BankPluginRows& rows);

// The export of "工商银行"'s own pay-out file: fields ended by "|", amounts in
// fen. The layout of its entries comes from "icbc.xml"; what the operator typed
// is kept in the operator's own copy, so the shared file is never written.
class IcbcExport
{
public:
    struct Entry
    {
        QString name;
        QString caption;
        QString text;
        int length = 0;
    };
    struct SaveDialog
    {
        QString folder;
        QString name = QStringLiteral("工行代发文件");
        QString filter = QStringLiteral("bxt(定长文件) (*.bxt)");
    };
    struct Built
    {
        std::optional<Notice> notice;
        QByteArray bytes;
    };

    // systemFolder holds "icbc.xml" and "icbccitycode.xml"; userFolder the
    // operator's "icbc.xml", read first when it is there.
    IcbcExport(QString systemFolder, QString userFolder);
    static QString defaultUserFolder();

    // Empty when "icbc.xml" was read.
    std::optional<Notice> load();
    bool loaded() const { return !m_detail.isNull(); }
    // The entries the operator types ("src" = "user"), in file order.
    const QList<Entry>& entries() const { return m_entries; }
    void setEntryText(const QString& name, const QString& text);
    // Writes the entries into the operator's "icbc.xml"; empty when saved.
    std::optional<Notice> saveEntries();

    // The whole file in GBK, or the refusal that stops it.
    Built build(const QList<IcbcPayee>& payees, const QDate& loginDate) const;
    SaveDialog saveDialog() const;
    // Writes the built bytes to path whole or not at all; empty when written.
    std::optional<Notice> write(const QString& path, const QByteArray& bytes) const;

private:
    QDomElement column(const QString& section, const QString& name) const;
    QString entry(const QString& name) const;

    QString m_systemFolder;
    QString m_userFolder;
    QDomDocument m_doc;
    QDomElement m_detail;
    QList<Entry> m_entries;
};

} // namespace wj::payout
