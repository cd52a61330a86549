#pragma once

#include "tax/ui/personlocatedialog.h"

namespace wj::tax {

class WithholdingWindow;

// "人员定位" of the withholding report.
class frmSDRY_f : public PersonLocateDialog
{
    Q_OBJECT

public:
    explicit frmSDRY_f(WithholdingWindow& window, QWidget* parent = nullptr);
};

} // namespace wj::tax
