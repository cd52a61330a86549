#pragma once

#include "shell/authlist.h"

namespace wj::shell {

// The department filter of the signature-sheet and pay-slip windows (their
// FieldDept): the operator's department rights as the last department tree of a
// payroll-table dialog or of the cash list's person filter left them. Those
// windows read it when they print; until one of them has been set it is None.
struct PayrollTableFilter
{
    AuthList signatureSheetDept; // frmWjFFB3.FieldDept
    AuthList paySlipDept;        // frmWjFFT3.FieldDept

    void setFieldDept(const AuthList& rights)
    {
        signatureSheetDept = rights;
        paySlipDept = rights;
    }
};

} // namespace wj::shell
