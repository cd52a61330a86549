#pragma once

#include <QString>

#include <optional>

namespace wj::shell {

// A window that shows one of the main window's pop-up menus. The main window
// remembers it while the menu is up and its commands call back into it
// through the interface below that the window implements.
class PopupTarget
{
public:
    virtual ~PopupTarget() = default;
};

// The personnel list (popper).
class PersonnelListTarget : public PopupTarget
{
public:
    virtual void Addpsn() = 0;
    virtual void Delpsn() = 0;
    virtual void Editpsn() = 0;
    virtual void RefreshPsnGrid() = 0;
};

// The payroll-change window (popper1).
class PayrollChangeTarget : public PopupTarget
{
public:
    // An item of the window's item list: its id and style (0 a number item).
    struct ItemColumn
    {
        QString id;
        int style = 0;
    };

    virtual void DoItemSetFunc() = 0;
    virtual void ReCalculate() = 0;
    virtual void DoItemFilterFunc() = 0;
    virtual void DoDataRefresh() = 0;
    // True when it summed; the summing marks the month summed in its own transaction.
    virtual bool DoSum() = 0;
    // field "PSN", "NAME", "DEPT" or empty for the grid's current column; mode 3 to 6.
    virtual void DoSort(const QString& field, int mode) = 0;
    virtual void setToolbarButtonsEnabled(bool enabled) = 0;
    virtual int currentRow() const = 0;
    virtual QString currentColumnHeader() const = 0;
    virtual std::optional<ItemColumn> itemByCaption(const QString& caption) const = 0;
};

// The withholding reports (popper3).
class TaxReportTarget : public PopupTarget
{
public:
    virtual void mnLM_Click() = 0;
    virtual void mnSLB_Click() = 0;
};

// The bank pay-out window (popper4).
class BankPayoutTarget : public PopupTarget
{
public:
    virtual void BBankset() = 0;
    virtual void BFileset() = 0;
    virtual void BDataout() = 0;
};

// The allocation detail window (popper5).
class AllocationDetailTarget : public PopupTarget
{
public:
    virtual void makeVoucher() = 0;
    virtual void showSubjectSettings() = 0;
};

// The data-interface window (popper7).
class InterfaceDataTarget : public PopupTarget
{
public:
    virtual void BAddpsn() = 0;
    virtual void BDelpsn() = 0;
    virtual void BDatain() = 0;
    virtual void BDataout() = 0;
};

} // namespace wj::shell
