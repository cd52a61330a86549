/*
 * Turns a typed person number or name into the grid rows to go to, or into a message saying why
 * there are none. Both searches trim the input, refuse empty or over-long text, ask the lookup who
 * exists and only then search the grid. So "no such person" and "not in this report" stay two
 * different answers.
 */
#include "tax/personlocate.h"

#include "shell/texthelpers.h"
#include "tax/withholdingreport.h"

namespace wj::tax::personlocate {

using namespace Qt::Literals::StringLiterals;

namespace {

ReportMessage information(const QString& text, const QString& title)
{
    return {ReportMessage::Icon::Information, text, title};
}

// The empty and over-long texts of the dialog's two boxes.
std::optional<ReportMessage> refusal(const QString& text, const QString& what, int limit, const QString& title)
{
    if (text.isEmpty())
        return information(what + u"不能为空！"_s, title);
    if (shell::AnsiLen(text) > limit)
        return information(what + u"超过了"_s + QString::number(limit) + u"位！"_s, title);
    return std::nullopt;
}

// Rows count from 1, so the first grid entry gives row 1. A number missing from the grid adds
// nothing, and the callers read the empty list as not found.
void addRowOf(const QString& number, const QStringList& gridNumbers, LocateOutcome& out)
{
    const qsizetype at = gridNumbers.indexOf(number);
    if (at >= 0)
        out.rows << static_cast<int>(at + 1);
}

} // namespace

LocateOutcome byNumber(const QString& number, const Lookup& lookup, const QStringList& gridNumbers,
                       const QString& title)
{
    LocateOutcome out;
    const QString n = number.trimmed();
    // Assigns and tests at once: a refusal is already in the outcome when it returns.
    if ((out.message = refusal(n, u"人员编号"_s, 10, title)))
        return out;
    const QStringList found = lookup(n);
    if (found.isEmpty()) {
        out.message = information(u"没有编号为 "_s + n + u" 的人"_s, title);
        return out;
    }
    addRowOf(found.first(), gridNumbers, out);
    if (out.rows.isEmpty())
        out.message = information(u"所得税申报表中未找到编号为 "_s + n + u" 的人"_s, title);
    return out;
}

LocateOutcome byName(const QString& name, const Lookup& lookup, const QStringList& gridNumbers,
                     const QStringList& gridNames, const QString& title)
{
    LocateOutcome out;
    const QString n = name.trimmed();
    if ((out.message = refusal(n, u"人员姓名"_s, 50, title)))
        return out;
    const QStringList found = lookup(n);
    if (found.isEmpty()) {
        out.message = information(u"没有姓名为 "_s + n + u" 的人"_s, title);
        return out;
    }
    if (found.size() == 1) {
        addRowOf(found.first(), gridNumbers, out);
    } else {
        // With several persons found, their numbers are set aside and the grid's own names decide:
        // typed A against A, B, A gives rows 1 and 3.
        for (qsizetype i = 0; i < gridNames.size(); ++i)
            if (gridNames[i].trimmed() == n)
                out.rows << static_cast<int>(i + 1);
    }
    if (out.rows.isEmpty())
        out.message = information(u"所得税申报表中未找到姓名为 "_s + n + u" 的人"_s, title);
    return out;
}

} // namespace wj::tax::personlocate
