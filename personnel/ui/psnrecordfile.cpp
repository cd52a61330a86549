// The list window's text file commands: kept apart from the list itself.
#include "personnel/personfile.h"
#include "personnel/ui/frmimportreport.h"
#include "personnel/ui/frmpsnrecord.h"
#include "shell/ui/waitrun.h"

#include "platform/ui/messageservice.h"
#include "platform/ui/windowhold.h"
#include "platform/ui/windowmessages.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

const QString kFilter = u"TXT(文本文件) (*.TXT *.txt)"_s;
const QString kImportTitle = u"人员档案导入"_s;
const QString kExportTitle = u"人员档案导出"_s;

} // namespace

// Collects what export and import need to know of the open category and month. The values are
// copied when the command starts; the departments come from the list's own context, so the file
// covers the same rights as the grid.
static FileContext fileContext(const frmPsnrecord::Services& s, PersonList& list)
{
    FileContext c;
    c.category = s.grade->cWjGradeNum;
    c.accYear = s.login->giAccYear;
    c.month = s.login->giMonth;
    c.period = s.login->giPeriod;
    c.bizDate = s.login->bizDate();
    c.psnLen = s.grade->iPsn_len;
    c.depts = list.context().depts;
    const shell::PeriodCalendar* calendar = s.calendar;
    // Captures the calendar pointer by value, so the function does not depend on the services
    // reference. Without a calendar, a date of 15 March gives period 3.
    c.periodOfDate = [calendar](const QDate& d) { return calendar ? calendar->periodOfDate(d) : d.month(); };
    for (const setup::ExtraField& f : list.fields())
        c.extraFields << f.number;
    return c;
}

// Takes no task and does not ask whether the list is read-only, so a closed month can still be
// exported.
void frmPsnrecord::DataOut()
{
    const QPointer<frmPsnrecord> self(this);
    const ui::WindowMessages msg(this);
    const QString path = msg.saveFileName(kExportTitle, {}, kFilter);
    if (path.isEmpty() || !self)
        return;
    PersonFileStore store(*m_services.db);
    PersonFile file(store, fileContext(m_services, *m_list));
    ExportOutcome out;
    {
        // The block ends the wait display before the result message comes up.
        shell::WaitRun wait(this, u"正在进行人员档案导出....请等待"_s);
        out = file.exportTo(path, wait.progress());
    }
    switch (out.kind) {
    case ExportOutcome::Kind::Empty:
        msg.message(u"人员档案没有记录无法完成导出！"_s, MessageService::Icon::Information, kExportTitle);
        return;
    case ExportOutcome::Kind::Failed:
        msg.message(out.error, MessageService::Icon::Information, kExportTitle);
        return;
    case ExportOutcome::Kind::Written:
        msg.message(u"人员档案导出完成"_s, MessageService::Icon::Information, kExportTitle);
        return;
    }
}

void frmPsnrecord::DataIn()
{
    // Checked here as well as on the button, and before any task is begun, so a read-only list
    // leaves the task gate untouched.
    if (m_list->readOnly())
        return;
    shell::TaskGate* tasks = m_services.tasks;
    if (tasks && !tasks->TaskBegin(u"WA03013"_s))
        return;
    // Both tasks are needed. If the second is refused, the first is given back by hand, since the
    // guard below exists only once both are held.
    if (tasks && !tasks->TaskBegin(u"WA03011"_s)) {
        tasks->TaskEnd(u"WA03013"_s);
        return;
    }
    // Captures the gate pointer and not the window, because the guard may run after the window is
    // gone. The tasks end in the reverse order of their beginning.
    const auto endTasks = qScopeGuard([tasks] {
        if (tasks) {
            tasks->TaskEnd(u"WA03011"_s);
            tasks->TaskEnd(u"WA03013"_s);
        }
    });

    // The window may be deleted while a prompt is up: what follows a prompt looks first.
    const QPointer<frmPsnrecord> self(this);
    const ui::WindowMessages msg(this);
    QString path;
    for (;;) {
        // The ;; separates a second filter for DAT files from the text filter.
        path = msg.openFileName(kImportTitle, {}, kFilter + u";;DAT (*.DAT *.dat)"_s);
        if (path.isEmpty() || !self)
            return;
        if (!PersonFile::acceptedName(path)) {
            msg.message(u"文件类型不正确,请重新选择！"_s, MessageService::Icon::Information, kImportTitle);
            continue;
        }
        // A well-named file that does not exist brings the file dialog up again without a message.
        if (QFileInfo::exists(path))
            break;
    }

    PersonFileStore store(*m_services.db);
    PersonFile file(store, fileContext(m_services, *m_list));
    ImportOutcome out;
    {
        shell::WaitRun wait(this, u"正在进行人员档案导入....请等待"_s);
        // The import puts its questions through this callback. A window deleted during the
        // question counts as No, whatever was answered.
        out = file.importFile(
            path,
            [&msg, &self](const QString& question) {
                return msg.message(question, MessageService::Icon::Question, kImportTitle,
                                   MessageService::Buttons::YesNo)
                           == MessageService::Answer::Yes
                    && self;
            },
            wait.progress());
    }
    if (!self)
        return;
    switch (out.kind) {
    case ImportOutcome::Kind::Refused:
        msg.message(out.text, MessageService::Icon::Information, kImportTitle);
        return;
    case ImportOutcome::Kind::Failed:
        msg.message(out.text, MessageService::Icon::Critical, kImportTitle);
        // Even after a failure the list is read again, so the grid shows what the database now
        // holds.
        if (self)
            MFPsnGridlist();
        return;
    case ImportOutcome::Kind::Done:
        msg.message(u"人员档案导入过程完毕"_s, MessageService::Icon::Information, kImportTitle);
        // Leaves the switch instead of returning: a finished import still has its report to show
        // and the list to read again.
        break;
    }
    if (!self)
        return;
    // Lines the import turned down do not make it a failure; they are listed here, after the
    // completion message.
    if (!out.report.isEmpty()) {
        const ui::StepDialog<frmImportReport> report(out.report, this);
        msg.exec(*report);
        if (!self)
            return;
    }
    // Reads RS_Psn anew, which brings the imported persons into the grid.
    MFPsnGridlist();
}

} // namespace wj::personnel
