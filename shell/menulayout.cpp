/*
 * Describes the menu bar and the context menus as trees of MenuEntry values, without creating any
 * menu. Small builders each make or adjust one entry and are nested inside one another, so the
 * layout reads like the menu itself. makeMenuBar and makePopups assemble the trees, and the two
 * public functions build them once and hand out the same constant list afterwards. designCaption
 * tells what caption an entry was laid out with.
 */
#include "shell/menulayout.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

MenuEntry item(const QString& name, int number)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::Item;
    e.name = name;
    e.textNumber = number;
    return e;
}

// Takes its entry by value and returns the changed copy, as keyed and checkable do, so they can be
// stacked: hidden(keyed(item(...), ...)) gives an item with both a shortcut and the hidden flag.
// On a menu only the menu's own entry is flagged; its children keep their flags.
MenuEntry hidden(MenuEntry e)
{
    e.hidden = true;
    return e;
}

MenuEntry keyed(MenuEntry e, const QString& shortcut)
{
    e.shortcut = shortcut;
    return e;
}

// The checked argument is just the state laid down in the layout; the shared lists are constant,
// so a later toggle has to be kept elsewhere.
MenuEntry checkable(MenuEntry e, bool checked)
{
    e.checkable = true;
    e.checked = checked;
    return e;
}

MenuEntry separator(const QString& name = {})
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::Separator;
    e.name = name;
    return e;
}

MenuEntry menu(const QString& name, int number, QList<MenuEntry> children)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::Menu;
    e.name = name;
    e.textNumber = number;
    e.children = std::move(children);
    return e;
}

// Context menus have no caption in a bar, hence text number 0 and the hidden flag on the top
// entry. The children are not hidden by this.
MenuEntry popup(const QString& name, QList<MenuEntry> children)
{
    MenuEntry e = menu(name, 0, std::move(children));
    e.hidden = true;
    return e;
}

QList<MenuEntry> makeMenuBar()
{
    // String 120, the income declaration's caption, is missing from the table:
    // the item carries its own text.
    MenuEntry pay = item(u"mnuPay"_s, 0);
    // This text is used because the item's number is 0; with a positive number designCaption would
    // return the number and ignore it.
    pay.designText = u"个人纳税所得申报表(&Y)"_s;

    // The order here is the order of the menus and their entries. Hidden entries stay in the tree,
    // as mnuEdit and the childless mnuSystem do, so code that walks it meets them too and must
    // look at the flag.
    return {
        menu(u"mnuFile"_s, 1,
             {keyed(item(u"mnuNew"_s, 2), u"Ctrl+N"_s), keyed(item(u"mnuOpen"_s, 3), u"Ctrl+O"_s),
              item(u"mnuClose"_s, 4), separator(u"line0"_s), item(u"mnuRelease"_s, 5), separator(u"line1"_s),
              hidden(item(u"mnuChange"_s, 70)), item(u"mnuChangeTime"_s, 71), separator(u"Line20"_s),
              item(u"mnuPageSetup"_s, 89), hidden(keyed(item(u"mnuPrint"_s, 6), u"Ctrl+P"_s)),
              hidden(item(u"mnuPreview"_s, 7)), hidden(item(u"mnuTrans"_s, 8)), separator(u"Line2"_s),
              item(u"mnuReLogin"_s, 83), pay, item(u"mnuExit"_s, 9)}),
        hidden(menu(u"mnuEdit"_s, 10,
                    {item(u"mnuLocate"_s, 13), item(u"mnuFilter"_s, 14), item(u"mnuReplace"_s, 15)})),
        menu(u"mnuSet"_s, 17,
             {item(u"mnuDeptSel"_s, 18), separator(u"Line15"_s), item(u"mnuGradeSet"_s, 19),
              item(u"mnuAppendSet"_s, 20), item(u"mnuItemSet"_s, 21), item(u"mnuBNameSet"_s, 22),
              separator(u"Line4"_s), item(u"mnuAuthSet"_s, 102), separator(u"Line50"_s), item(u"mnuPsn"_s, 24),
              separator(u"line14"_s), item(u"mnuMainTain"_s, 72)}),
        menu(u"mnuBusiness"_s, 23,
             {item(u"mnuDataChange"_s, 25), item(u"mnuMoney"_s, 39), item(u"mnuSDS"_s, 41),
              item(u"mnuBankSend"_s, 44), item(u"mnuFT"_s, 48), separator(u"Line16"_s),
              item(u"mnuMonthHandle"_s, 53), item(u"mnuReSettle"_s, 101)}),
        menu(u"mnuSearch"_s, 54,
             {item(u"mnuTableManager"_s, 82), separator(u"Line7"_s), item(u"mnuReport"_s, 55),
              item(u"MWjFxb"_s, 56), hidden(item(u"mnuUserTable"_s, 57)), separator(u"Line8"_s),
              item(u"mnuPZFind"_s, 58)}),
        menu(u"mnuTools"_s, 61,
             {item(u"mnuDataReceive"_s, 62), separator(u"Line9"_s), item(u"mnuPsnCopy"_s, 65),
              separator(u"Line10"_s), item(u"mnuGather"_s, 66), separator(u"line11"_s),
              keyed(item(u"mnuNoteBook"_s, 93), u"F11"_s), keyed(item(u"mnuCalc"_s, 67), u"F9"_s),
              keyed(item(u"mnuCalen"_s, 68), u"F7"_s)}),
        hidden(menu(u"mnuSystem"_s, 69, {})),
        menu(u"mnuWindows"_s, 73,
             {item(u"mnuTileHorizontal"_s, 74), item(u"mnuTileVertical"_s, 75), item(u"mnuCascade"_s, 76),
              item(u"mnuArrangeIcon"_s, 77), separator(u"Line21"_s),
              checkable(item(u"mnuDiskTopDisp"_s, 91), false), checkable(item(u"MnuStateBar"_s, 90), true)}),
        menu(u"mnuHelp"_s, 78,
             {item(u"mnuML"_s, 79), hidden(item(u"mnuIndex"_s, 80)), separator(u"Line22"_s), item(u"mnuWeb"_s, 92),
              separator(u"Line23"_s), item(u"mnuAbout"_s, 81)}),
    };
}

QList<MenuEntry> makePopups()
{
    // Builds a sort submenu with an ascending and a descending item, which take texts 34 and 35
    // under every sort key. Only the item names tell them apart, for example mnuSortPsnAsc and
    // mnuSortNameAsc.
    const auto sortBy = [](const QString& name, int number, const QString& asc, const QString& des) {
        return menu(name, number, {item(asc, 34), item(des, 35)});
    };
    // Find a popup by its name, not its position: the numbering has gaps, so popper7 sits at index
    // 6 and popper9 at index 7. Text numbers do not identify an entry either, since 11 serves both
    // mnuAddPsn and mnuJKAddPsn.
    return {
        popup(u"popper"_s,
              {item(u"mnuAddPsn"_s, 11), item(u"mnuDelPsn"_s, 12), separator(), item(u"mnuPsnEdit"_s, 16),
               separator(), item(u"mnuPsnRefresh"_s, 30)}),
        popup(u"popper1"_s,
              {item(u"mnuItemSet1"_s, 21), separator(), item(u"mnuPageEdit"_s, 26), item(u"mnuCount"_s, 27),
               item(u"mnuDoSum"_s, 28), item(u"mnuItemFilter"_s, 29), item(u"mnuRefresh"_s, 30),
               checkable(item(u"mnuDynCal"_s, 31), false),
               menu(u"mnuSort"_s, 32,
                    {sortBy(u"mnuSortPsn"_s, 33, u"mnuSortPsnAsc"_s, u"mnuSortPsnDes"_s),
                     sortBy(u"mnuSortName"_s, 36, u"mnuSortNameAsc"_s, u"mnuSortNameDes"_s),
                     sortBy(u"mnuSortDept"_s, 37, u"mnuSortDeptAsc"_s, u"mnuSortDeptDes"_s),
                     sortBy(u"mnuSortSel"_s, 38, u"mnuSortAsc"_s, u"mnuSortDes"_s)})}),
        popup(u"popper2"_s, {item(u"mnuSelMoney"_s, 40)}),
        popup(u"popper3"_s, {item(u"MWjPSbb"_s, 42), item(u"MWjPSlb"_s, 43)}),
        popup(u"popper4"_s, {item(u"MWjBankDf"_s, 45), item(u"MWjBankfile"_s, 46), item(u"MWjBankDisk"_s, 47)}),
        popup(u"popper5"_s,
              {item(u"mnuZD"_s, 49), hidden(item(u"mnuWjKM"_s, 50)), hidden(item(u"mnuFLFKM"_s, 51)),
               hidden(item(u"mnuJTBL"_s, 52)), item(u"mnuKMSet"_s, 97)}),
        popup(u"popper7"_s,
              {item(u"mnuJKAddPsn"_s, 11), item(u"mnuJKDelPsn"_s, 12), item(u"mnuDataIn"_s, 63),
               item(u"mnuDateOut"_s, 64)}),
        popup(u"popper9"_s, {checkable(item(u"mnuBigtbr"_s, 88), true)}),
        popup(u"popper10"_s,
              {menu(u"mnuTableSort"_s, 32,
                    {sortBy(u"mnuSortFix1"_s, 33, u"mnuSortFix1Asc"_s, u"mnuSortFix1Des"_s),
                     sortBy(u"mnuSortFix2"_s, 36, u"mnuSortFix2Asc"_s, u"mnuSortFix2Des"_s),
                     sortBy(u"mnuSortTableSel"_s, 38, u"mnuSortTableAsc"_s, u"mnuSortTableDes"_s)})}),
    };
}

} // namespace

QString MenuEntry::designCaption() const
{
    // Tested first, so a separator answers "-" whether or not it has a name.
    if (kind == Kind::Separator)
        return u"-"_s;
    // The number comes back as digits, not as the text it refers to: mnuNew gives "2". Turning
    // that into words is left to the caller.
    return textNumber > 0 ? QString::number(textNumber) : designText;
}

const QList<MenuEntry>& menuBarLayout()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<MenuEntry> layout = makeMenuBar();
    return layout;
}

const QList<MenuEntry>& popupMenuLayout()
{
    static const QList<MenuEntry> layout = makePopups();
    return layout;
}

} // namespace wj::shell
