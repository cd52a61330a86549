/*
 * Builds the cash list, the denomination dialog and the person filter directly over one shared
 * store and state, so tests can use them without a main window. The list's requests for the other
 * two arrive at dialogAction and filterAction, which a test may set and which otherwise do
 * nothing. Callers own the returned windows, but these keep pointers into the fixture and must be
 * destroyed before it.
 */
#pragma once

#include "payout/tests/cashfixture.h"
#include "payout/ui/frmfq_x.h"
#include "payout/ui/frmfqpme_x.h"
#include "payout/ui/frmquery.h"
#include "platform/ui/flexgrid.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QLineEdit>
#include <QTabWidget>

namespace wj::payout::test {

using wj::test::screenshot;

// Remembers which tasks ended.
class TaskRecorder : public shell::TaskGate
{
public:
    // Grants every request, so windows always open; repeated ids are kept in call order.
    bool TaskBegin(const QString& id) override
    {
        begun << id;
        return true;
    }
    bool TaskEnd(const QString& id) override
    {
        ended << id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList begun;
    QStringList ended;
};

class Calendar2005 : public shell::PeriodCalendar
{
public:
    // The year is ignored: any day in March gives period 3, whose text is 2005.03.
    int periodOfDate(const QDate& date) const override { return date.month(); }
    QString periodText(int period) const override
    {
        return u"2005."_s + QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0'));
    }
};

// The cash window over the fixture's category, without a main window.
class CashWindowTest : public CashTest
{
protected:
    void SetUp() override
    {
        CashTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // departments would be added with no account ready.
        if (IsSkipped())
            return;
        headOfficeAndShop();
    }

    void payEveryone()
    {
        // The departments starting with 01 add up to 2234.56, and all four persons to 2244.56.
        pay(u"001"_s, u"张三"_s, u"01"_s, 1234.56);
        pay(u"002"_s, u"李四"_s, u"0101"_s, 980);
        pay(u"003"_s, u"王五"_s, u"0102"_s, 20);
        pay(u"004"_s, u"赵六"_s, u"02"_s, 10);
    }

    std::unique_ptr<frmfq_x> window(CashStore* over = nullptr)
    {
        frmfq_x::Services s;
        // A test can pass its own store here; null selects the fixture's.
        s.store = over ? over : &store;
        s.state = &state;
        s.context = context();
        s.login = &login;
        s.tasks = &tasks;
        // The action is looked up when the window asks, so a test may set it after the window is
        // built.
        s.showDenominations = [this] { openDialog(); };
        s.showPersonFilter = [this] {
            if (filterAction)
                filterAction();
        };
        auto w = std::make_unique<frmfq_x>(std::move(s));
        w->resize(1000, 560);
        return w;
    }

    std::unique_ptr<frmfqpme_x> dialogOver(frmfq_x* cash, CashStore* over = nullptr)
    {
        frmfqpme_x::Services s;
        s.store = over ? over : &store;
        s.state = &state;
        s.context = {u"001"_s, 3, 2, 0};
        s.printHead = &head;
        s.calendar = &calendar;
        s.cashWindow = cash;
        return std::make_unique<frmfqpme_x>(std::move(s));
    }

    std::unique_ptr<frmQuery> query(PersonFilterContext c = {})
    {
        // The defaults apply only when the grade is empty, and then overwrite these five fields
        // even if the caller had set them.
        if (c.grade.isEmpty()) {
            c.grade = u"001"_s;
            c.giMonth = 3;
            c.iPsn_len = 3;
            c.cDepLevel = u"222  "_s;
            c.unitName = u"演示单位"_s;
        }
        return std::make_unique<frmQuery>(frmQuery::Services{&store, &state, c});
    }

    void openDialog()
    {
        // Calling an empty std::function would throw.
        if (dialogAction)
            dialogAction();
    }

    static QStringList column(ui::FlexGrid* grid, int col)
    {
        QStringList cells;
        // Starts below row 0, so a grid with a single row gives an empty list.
        for (int r = 1; r < grid->rows(); ++r)
            cells << grid->textMatrix(r, col);
        return cells;
    }

    shell::LoginContext login;
    TaskRecorder tasks;
    shell::PrnHead head;
    Calendar2005 calendar;
    std::function<void()> dialogAction;
    std::function<void()> filterAction;
};

} // namespace wj::payout::test
