#pragma once

#include "shell/printstore.h"

namespace wj::print {
class PrintControl;
}

namespace wj::shell {

// Keeps the print margins of each print-table number from one run to the next, in the
// printex row that PrintGrid reads for paper and orientation. Per account database:
// every operator shares the last margins saved for a number.
class PrnMarginCls
{
public:
    explicit PrnMarginCls(PrintStore& store) : m_store(store) {}

    // From a window's load: hands the stored margins to its control. A number whose
    // margins were never saved (or that has no row) leaves the control's own; a Null
    // right, top or bottom margin reads as 0. A database failure is answered.
    Status MarginInit(print::PrintControl& control, int tableNum);
    // From a window's close: stores the control's margins, adding the row with the seed
    // values when the number has none.
    Status MarginSave(print::PrintControl& control, int tableNum);

private:
    PrintStore& m_store;
};

} // namespace wj::shell
