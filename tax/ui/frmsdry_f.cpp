/*
 * Ties the person search dialog to one withholding window: both lookups capture the window by
 * reference and read its report and grid when called, so it must outlive the dialog.
 */
#include "tax/ui/frmsdry_f.h"

#include "tax/ui/frmsdsds_f.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

frmSDRY_f::frmSDRY_f(WithholdingWindow& window, QWidget* parent)
    : PersonLocateDialog(
          u"frmSDRY_f"_s,
          {[&window](const QString& number) { return window.report().locateByNumber(number, window.gridNumbers()); },
           [&window](const QString& name) {
               return window.report().locateByName(name, window.gridNumbers(), window.gridNames());
           }},
          window.bFound, window.gLocateRows, NumberLimit::Bytes, parent)
{}

} // namespace wj::tax
