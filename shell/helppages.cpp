#include "shell/helppages.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

const QList<HelpPage>& helpPages()
{
    // A window that names no context of its own is listed by its name; a
    // dialog neither names nor lists opens the page of the window it belongs to.
    static const QList<HelpPage> pages = {
        {u"index.html"_s, {u"index"_s}},
        // The desktop lays the month's work out in its order.
        {u"month.html"_s, {u"frmBackground"_s}},
        // The account wizard's steps, a new category, opening and deleting
        // one, the function wizard, the rights and the options' four tabs;
        // the chooser, the departments, the person categories, the additional
        // fields, the items and the banks.
        {u"setup.html"_s,
         {u"36010001"_s, u"36010002"_s, u"36010003"_s, u"36010004"_s, u"36010200"_s, u"36010300"_s, u"frmHSXD1"_s,
          u"frmHSXD2"_s, u"frmNew"_s, u"36020207"_s, u"36150100"_s, u"36150200"_s, u"36150300"_s, u"36150400"_s,
          u"frmBuildXD"_s, u"frmSelDepts"_s, u"DeptArchiveDialog"_s, u"frmgrade_x"_s, u"frmAddMsg"_s, u"frmItemSet"_s,
          u"frmBankNameSet"_s}},
        // The personnel list, the person card's two pages, and the filter and
        // replace dialogs that the data interface shares; the copy of persons.
        {u"personnel.html"_s,
         {u"36020100"_s, u"36020101"_s, u"36020102"_s, u"36000100"_s, u"36000200"_s, u"frmpsncopy"_s,
          u"frmpsncopyFM"_s}},
        {u"payroll.html"_s, {u"frmMainWjBD_c"_s}},
        // The withholding report and the declaration, the tax month's column choice.
        {u"tax.html"_s, {u"36120003"_s, u"frmSDMain_f"_s, u"frmSDMainWB_f"_s}},
        // The cash list's three pages and the bank file's format; the bank
        // pay-out, the cash list's denominations and the bank file's way.
        {u"payout.html"_s,
         {u"36050200"_s, u"36050300"_s, u"36050400"_s, u"frmbankset"_s, u"frmyhmain_q"_s, u"frmfqpme_x"_s,
          u"frmfileset"_s}},
        // The allocation detail, its source document and the voucher query; the allocation's choice.
        {u"allocation.html"_s, {u"36070200"_s, u"36332001"_s, u"frmPZSearch"_s, u"frmWjFT"_s}},
        // The payroll tables and their dialogs, the change tables, the
        // analyses' list, output windows and their item pickers; the table
        // list and the report manager; the pickers the table list opens
        // first (4002 to 4006 by its position), the same pickers by their
        // names wherever they are opened from, the department range, the
        // condition reports' first steps, the column choice, the analyses'
        // months, departments and items, and the growth analysis with its
        // options.
        {u"reports.html"_s,
         {u"36160200"_s, u"36160300"_s, u"36160400"_s, u"36160500"_s, u"36160600"_s, u"36160700"_s, u"36161100"_s,
          u"36163100"_s, u"36163200"_s, u"36610011"_s, u"36070102"_s, u"36170100"_s, u"36170200"_s,
          u"36170300"_s, u"36170500"_s, u"36170600"_s, u"36170700"_s, u"36173100"_s, u"36173200"_s, u"5006"_s,
          u"5007"_s, u"5008"_s, u"5010"_s, u"5011"_s, u"5012"_s, u"5013"_s, u"5014"_s, u"frmWjFX_Z"_s, u"frmSelectTable"_s,
          u"frmTableManager"_s, u"4002"_s, u"4003"_s, u"4004"_s, u"4005"_s, u"4006"_s, u"frmWjBDepts_Z"_s,
          u"frmWjBDeptsDetail"_s, u"frmSelectDepartment"_s,
          u"frmTJHZB"_s, u"frmTJTJB"_s, u"frmTJMXB"_s, u"frmXZLM"_s, u"frmBEMonth_Z"_s, u"frmDeptBEMonth_Z"_s,
          u"frmDepts_Z"_s, u"frmDepts_Z2"_s, u"frmItemsSel_Z"_s, u"frmIncrease_Z"_s, u"frmItemsZE_Z"_s,
          u"frmDHeader_Z"_s}},
        // The month-end, the reversal with its category chooser and the
        // category summary's conflicts.
        {u"closing.html"_s,
         {u"36310100"_s, u"36310106"_s, u"36110000"_s, u"36110001"_s, u"36110002"_s, u"36110003"_s,
          u"frmSelGrd"_s}},
        {u"yearend.html"_s, {u"36310200"_s}},
        {u"interface.html"_s, {u"36320001"_s, u"36320300"_s}},
        // The login's server field picks the shared server.
        {u"workstations.html"_s, {u"LoginDialog"_s}},
        // The business month and the account's calendar.
        {u"businessdate.html"_s, {u"frmChangeTime_q"_s, u"frmKJYL"_s}},
        // The portal's calculator and notebook.
        {u"tools.html"_s, {u"CalculatorDialog"_s, u"NotebookDialog"_s}},
    };
    return pages;
}

bool isHelpTopic(const QString& topic)
{
    for (const HelpPage& page : helpPages())
        if (page.topics.contains(topic.trimmed()))
            return true;
    return false;
}

QString helpPageOf(const QString& topic)
{
    for (const HelpPage& page : helpPages())
        if (page.topics.contains(topic.trimmed()))
            return page.file;
    return helpPages().first().file;
}

} // namespace wj::shell
