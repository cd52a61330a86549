/*
 * Builds an AllocationSite by hand: pointers to a store, login, category and doubles that the
 * fixture owns, and lambdas that answer from the test database at the moment they are called. A
 * test changes the date, the rights or the rows first, scripts the messages it expects, and then
 * opens a window, because dialogs and warnings are answered while the window's own code runs. The
 * detail window is tracked in site.detail, replaced by the next call of detail() and destroyed
 * before the base fixture is torn down. Static helpers read grids as text and send keys.
 */
#pragma once

#include "allocation/tests/allocationfixture.h"
#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmaft_q.h"
#include "allocation/ui/frmkmset.h"
#include "allocation/ui/frmwjft.h"
#include "platform/ui/flexgrid.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QHash>

namespace wj::allocation::test {

using Icon = ui::MessageService::Icon;
using Answer = ui::MessageService::Answer;
using wj::test::ScriptedMessageService;
using wj::test::screenshot;

// The allocation windows over the fixture's category, without a main window:
// business date 2024-03-15, February closed, the demo subjects.
class AllocationWindowTest : public AllocationTest
{
protected:
    void SetUp() override
    {
        AllocationTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
        // be tested here before anything touches the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        login.gcAccName = u"演示单位"_s;
        login.gcAccountName = u"演示单位"_s;
        login.gcLocalCurName = u"人民币"_s;
        login.moveBusinessDate(QDate(2024, 3, 15), 3, 2024);
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"工资类别一"_s;
        grade.cMoney = u"人民币 RMB"_s;
        grade.cDepLevel = u"22   "_s;
        grade.iLastMonth = 2;
        grade.iLastYear = 2024;
        // Parents have bend 0 and detail subjects bend 1; 100201 alone has iotherused 1. The name
        // 工资 belongs to both 221101 and 660201, so it cannot be resolved to one code.
        exec(u"INSERT INTO Code (ccode, ccode_name, cmnemonic, igrade, bend, iotherused) VALUES "
             "('2211', '应付职工薪酬', 'YFZGXC', 1, 0, 0), ('221101', '工资', 'GZ', 2, 1, 0), "
             "('221102', '职工福利', 'ZGFL', 2, 1, 0), ('221106', '职工教育经费', 'ZGJYJF', 2, 1, 0), "
             "('1002', '银行存款', 'YHCK', 1, 0, 0), ('100201', '工行存款', 'GHCK', 2, 1, 1), "
             "('5001', '生产成本', 'SCCB', 1, 0, 0), ('500101', '直接人工', 'ZJRG', 2, 1, 0), "
             "('6602', '管理费用', 'GLFY', 1, 0, 0), ('660201', '工资', 'GLGZ', 2, 1, 0), "
             "('660202', '福利费', 'GLFLF', 2, 1, 0)"_s);
        site.store = &store;
        site.login = &login;
        site.grade = &grade;
        site.calendar = &calendar;
        site.tasks = &tasks;
        // The lists are read at each call, so a test may assign deptRights or itemRights after
        // SetUp and the next question gets the new answer.
        site.rights = [this](bool departments) { return departments ? deptRights : itemRights; };
        site.restoreMenus = [this] { ++menusRestored; };
        // The portal's resolution over the subjects above: a code, or a name only one subject has.
        site.subjects.subjectName = [this](const QString& text) {
            const QString t = text.trimmed();
            // A code wins over a name, and a failed query counts as not found.
            if (db().exists(u"SELECT 1 FROM Code WHERE ccode = ?"_s, {t}).valueOr(false))
                return t;
            const db::Rows named = db().rows(u"SELECT ccode FROM Code WHERE ccode_name = ?"_s, {t}).valueOr();
            // Two hits are as bad as none: 工资 yields an empty string, 职工福利 yields 221102.
            return named.size() == 1 ? named[0][0].toString() : QString();
        };
        site.subjects.isEndSubject = [this](const QString& code) {
            return db().scalar(u"SELECT bend FROM Code WHERE ccode = ?"_s, {code}).valueOr().toInt() != 0;
        };
        site.subjects.isControlled = [this](const QString& code) {
            // A subject whose state cannot be read counts as controlled, so an error leads to
            // refusal and not to acceptance.
            return store.isControlledSubject(code).valueOr(true);
        };
        site.subjectRef = [this](const QString& value, QWidget* parent) {
            QList<portal::PortalSubject> subjects;
            for (const auto& r : db().rows(u"SELECT ccode, ccode_name, cmnemonic, igrade, bend FROM Code "
                                           "ORDER BY ccode"_s)
                                     .valueOr())
                subjects.append({r[0].toString(), r[1].toString(), r[2].toString(), r[3].toInt(), r[4].toInt() != 0});
            portal::SubjectPickerDialog dialog(subjects, value, parent);
            // Run through the message service, the picker can be answered by a script; anything
            // but acceptance gives a default SubjectRef.
            if (ui::MessageService::current().exec(dialog) != QDialog::Accepted)
                return portal::SubjectRef();
            return dialog.answer();
        };
        site.showDetail = [this](FrmaFT_q* w) {
            w->resize(1100, 560);
            w->show();
        };
        exec(u"UPDATE WA_account SET dStart_time = ? WHERE cWjGradeNum = '001'"_s, {QDate(2024, 1, 1)});
    }

    void TearDown() override
    {
        // The window refers to the site and its database, so it goes before the base closes them;
        // deleting null is harmless when a test opened none.
        delete site.detail.data();
        AllocationTest::TearDown();
    }

    // The detail window for a request, opened as the dialog opens it.
    FrmaFT_q* detail(int style = 0, bool detailed = true, int month = 3)
    {
        AllocationRequest r;
        r.month = month;
        r.style = style;
        r.detail = detailed;
        // Destroys the window of an earlier call, so a pointer kept from that call is dangling
        // from here on.
        delete site.detail.data();
        auto* w = new FrmaFT_q(site, r);
        site.detail = w;
        site.showDetail(w);
        // Loading comes after registering and showing, so warnings raised by the load appear
        // inside detail() and must be scripted before it is called.
        w->Form_Load();
        return w;
    }

    static QStringList column(const ui::FlexGrid* grid, int col)
    {
        // Starts at 1 to leave out the heading row; grid row 1 is therefore row 0 of the model.
        QStringList cells;
        for (int r = 1; r < grid->rows(); ++r)
            cells << grid->textMatrix(r, col);
        return cells;
    }
    // The tasks ended so far.
    QStringList ended() const
    {
        QStringList out;
        // Keeps the order of the log and cuts the four characters of the prefix: "end WA0306"
        // gives "WA0306".
        for (const QString& entry : tasks.log)
            if (entry.startsWith(u"end "_s))
                out << entry.mid(4);
        return out;
    }
    static QStringList row(const ui::FlexGrid* grid, int r)
    {
        QStringList cells;
        for (int c = 0; c < grid->cols(); ++c)
            cells << grid->textMatrix(r, c);
        return cells;
    }

    // A key pressed and released on a widget, through its event filters.
    static void press(QWidget* w, int key, const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        // sendEvent delivers at once, so the effect of the key can be checked as soon as press()
        // returns.
        QApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &up);
    }
    // Each character of a text typed on a widget.
    static void typeText(QWidget* w, const QString& text)
    {
        // A Latin letter gets its own key code, 'c' being Key_A + 2 = Key_C; a digit goes as
        // Key_unknown and is carried by its text alone.
        for (const QChar c : text)
            press(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : Qt::Key_unknown, QString(c));
    }

    AllocationStore store{db()};
    shell::LoginContext login;
    shell::Grade grade;
    shell::test::MonthCalendar calendar{2024};
    shell::test::RecordingTaskGate tasks;
    // Declared after the objects it points to, so it is destroyed before them.
    AllocationSite site;
    shell::AuthList deptRights = shell::AuthList::all();
    shell::AuthList itemRights = shell::AuthList::all();
    int menusRestored = 0;
};

} // namespace wj::allocation::test
