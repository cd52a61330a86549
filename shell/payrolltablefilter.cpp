/*
 * Holds the process's one filter, built at first use; callers get a reference and change it in
 * place.
 */
#include "shell/payrolltablefilter.h"

namespace wj::shell {

PayrollTableFilter& payrollTableFilter()
{
    static PayrollTableFilter filter;
    return filter;
}

} // namespace wj::shell
