/*
 * Supplies the shared person-locate dialog with two searches, one by number and one by name, each
 * run over grid columns that the lambdas keep as their own copies.
 */
#include "tax/ui/frmratepayfind.h"

#include "tax/ratepaylocate.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

frmRatePayFind::frmRatePayFind(RatePayLocate& locate, QStringList gridNumbers, QStringList gridNames,
                               bool& found, QList<int>& rows, QWidget* parent)
    : PersonLocateDialog(u"frmRatePayFind"_s,
                         {[&locate, gridNumbers](const QString& number) {
                              // locate is held by reference, so it has to outlive the dialog.
                              return locate.byNumber(number, gridNumbers);
                          },
                          [&locate, gridNumbers, gridNames](const QString& name) {
                              return locate.byName(name, gridNumbers, gridNames);
                          }},
                         found, rows, NumberLimit::Characters, parent)
{}

} // namespace wj::tax
