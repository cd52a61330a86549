/*
 * Moves margins between a print control and the printex row of a table number, passing store
 * failures back to the caller.
 */
#include "shell/prnmargin.h"

#include "platform/print/printcontrol.h"

namespace wj::shell {

Status PrnMarginCls::MarginInit(print::PrintControl& control, int tableNum)
{
    const Result<std::optional<PrintexRow>> found = m_store.readPrintex(tableNum);
    if (!found.ok())
        return found.error();
    const std::optional<PrintexRow>& row = *found;
    // The left margin alone decides: if it is Null, stored values for the other sides are ignored
    // too.
    if (!row || row->ileftmargin.isNull())
        return {};
    control.rtpSetMargin(row->ileftmargin.toInt(), row->iTopmargin.toInt(), row->irightmargin.toInt(),
                         row->iBottommargin.toInt());
    return {};
}

Status PrnMarginCls::MarginSave(print::PrintControl& control, int tableNum)
{
    Margins m;
    control.rtpGetMargin(m.left, m.top, m.right, m.bottom);
    return m_store.saveMargins(tableNum, m);
}

} // namespace wj::shell
