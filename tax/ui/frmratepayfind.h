#pragma once

#include "tax/ui/personlocatedialog.h"

#include <QStringList>

namespace wj::tax {

class RatePayLocate;

// "人员定位" of the income declaration: finds persons among the declaration's
// data rows (人员编号 and 人员姓名 given in grid order, the totals row left out)
// and leaves the rows found in found and rows. The number box takes 10
// characters while typing.
class frmRatePayFind : public PersonLocateDialog
{
    Q_OBJECT

public:
    frmRatePayFind(RatePayLocate& locate, QStringList gridNumbers, QStringList gridNames, bool& found,
                   QList<int>& rows, QWidget* parent = nullptr);
};

} // namespace wj::tax
