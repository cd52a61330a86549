#include "shell/prnmargin.h"

#include "platform/print/printcontrol.h"

namespace wj::shell {

bool PrnMarginCls::MarginInit(print::PrintControl& control, int tableNum)
{
    std::optional<PrintexRow> row;
    if (!m_store.readPrintex(tableNum, row))
        return false;
    if (!row || row->ileftmargin.isNull())
        return true;
    control.rtpSetMargin(row->ileftmargin.toInt(), row->iTopmargin.toInt(), row->irightmargin.toInt(),
                         row->iBottommargin.toInt());
    return true;
}

bool PrnMarginCls::MarginSave(print::PrintControl& control, int tableNum)
{
    Margins m;
    control.rtpGetMargin(m.left, m.top, m.right, m.bottom);
    return m_store.saveMargins(tableNum, m);
}

} // namespace wj::shell
