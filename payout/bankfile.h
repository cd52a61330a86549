#pragma once

#include "payout/banklist.h"
#include "platform/core/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::payout {

// A marker item filled to its width: side 0 leaves it, 1 fills in front, 2
// after; the filler is "0" for code 0, else a blank; widths count GBK bytes and
// never cut. Empty when a side is asked for without a width (the line fails).
std::optional<QString> FillBankItem(const QString& value, std::optional<int> width, int side,
                                    std::optional<int> fillChar);

// The text of a marker sum: "#,###.00" with grouping, "#.00" with the point,
// else the amount in fen.
QString markerSumText(money::Currency sum, const BankMethod& method);

// The lines of a text bank file (WriteBankText): the marker line where it
// stands, one detail line per person. Empty when a marker item cannot be
// filled. The file view shows the same lines.
std::optional<QStringList> WriteBankText(const BankList& list);
// The lines as the file holds them: GBK, each ending in CR LF.
QByteArray bankTextBytes(const QStringList& lines);
// A dBase III table of the list: one character field per layout column; its
// header dated the day it is written.
Result<QByteArray> bankDbfBytes(const BankList& list);

// The old file system's limits on a chosen file: a title over 20 bytes or a
// folder over 120 bytes is refused with its message.
std::optional<Notice> pathLengthRefusal(const QString& title, const QString& folder);

// The disk output (BDataout) over a built list: the checks before the save
// dialog, then the checks and the writing of the chosen file.
class BankOutput
{
public:
    struct SaveDialog
    {
        QString title = QStringLiteral("数据输出");
        QString folder;
        QString name;
        QString filter; // Qt's syntax
    };
    struct Prepared
    {
        std::optional<Notice> notice;  // shown, then stop
        std::optional<SaveDialog> dialog; // empty with no notice: stop silently
    };

    BankOutput(BankStore& store, const BankList& list);

    // The month's gate: money leaves only on figures calculated and summed
    // since the month's rows and settings last changed. Asked before the list
    // an output reads is built afresh (a warning), and again by each file as
    // it is written, after its dialog.
    static std::optional<Notice> monthRefusal(BankStore& store, const BankListContext& context);
    // The refusal of a list read before the month last changed.
    static QString changedText();

    Prepared prepare() const;
    // Writes the chosen file whole or not at all; empty when written.
    std::optional<Notice> write(const QString& path) const;
    // A bank plug-in's file of this list, written as write writes its own.
    std::optional<Notice> writePluginFile(const QString& path, const QByteArray& bytes) const;

    // The refusals of the layout's column names (duplicates; dBase name limits).
    static std::optional<Notice> nameRefusal(const QList<BankColumn>& columns, bool dbase);

private:
    // write inside the month's booking form: run only while the month is
    // vouched for at the generation the list read it at, and held so until
    // the file is there; a list read before a change is refused.
    std::optional<Notice> vouched(const std::function<std::optional<Notice>()>& write) const;
    std::optional<Notice> writeList(const QString& path) const;
    static std::optional<Notice> writeFile(const QString& path, const QByteArray& bytes);
    static std::optional<Notice> gateNotice(const Status& vouched);

    BankStore& m_store;
    const BankList& m_list;
};

} // namespace wj::payout
