/*
 * Builds the filter dialog and two pieces that other dialogs can share: the framed condition
 * builder and the confirm/cancel row. On confirmation the builder's condition goes to the
 * PersonList, which is changed in place; the dialog closes only if the list took it. The list is
 * held by reference and must outlive the dialog.
 */
#include "personnel/ui/frmpsnfilter.h"

#include "personnel/personlist.h"
#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/suitequerybuilder.h"
#include "shell/ui/windowhelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

// The builder is handed back through the pointer, which must not be null. The frame owns it as its
// Qt child, so the caller must not delete it.
QGroupBox* conditionFrame(QWidget* owner, const BuilderSources& sources, ui::SuiteQueryBuilder** builder)
{
    auto* frame = new QGroupBox(u"条件"_s, owner);
    frame->setObjectName(u"Frame1"_s);
    auto* b = new ui::SuiteQueryBuilder(frame);
    for (const BuilderField& f : sources.fields)
        b->registerField(f.caption, true, f.kind, f.column);
    for (const QString& g : sources.grades)
        b->addPersonCategory(g);
    for (const QString& d : sources.departments)
        b->addDepartment(d);
    b->setColumnLabels(u"项目："_s, u"值："_s);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(b);
    *builder = b;
    return frame;
}

// Only the cancel button is connected here; each caller connects the confirm button itself. With
// autoDefault off, the confirm button does not become the default on gaining focus, so Enter stays
// with cancel.
void addOkCancel(QDialog* dialog, QVBoxLayout* layout, QPushButton** ok, QPushButton** cancel)
{
    *ok = new QPushButton(u"确认"_s, dialog);
    (*ok)->setObjectName(u"cmdOK"_s);
    (*ok)->setAutoDefault(false);
    *cancel = new QPushButton(u"取消"_s, dialog);
    (*cancel)->setObjectName(u"cmdCancel"_s);
    (*cancel)->setDefault(true);
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    layout->addLayout(row);
}

frmPsnfilter::frmPsnfilter(PersonList& list, const BuilderSources& sources, const QString& appPath,
                           QWidget* parent)
    : QDialog(parent)
    , m_list(list)
{
    setObjectName(u"frmPsnfilter"_s);
    setWindowTitle(u"数据筛选"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditionFrame(this, sources, &m_builder));
    auto* note = new QLabel(u"说明：所有选项为空为选择全部人员"_s, this);
    note->setObjectName(u"lblNote"_s);
    layout->addWidget(note);
    addOkCancel(this, layout, &m_ok, &m_cancel);
    connect(m_ok, &QPushButton::clicked, this, &frmPsnfilter::cmdOK_Click);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // appPath is captured by value because the constructor's reference may be gone by the time F1
    // is pressed.
    connect(f1, &QShortcut::activated, this, [appPath] { shell::ShowHelpPage(appPath, u"36000100"_s); });
    shell::resizeTwips(this, 7200, 3600);
    // The size grows to the layout's hint where 7200 by 3600 twips would be too small, as a fixed
    // window cannot be enlarged by the user.
    setFixedSize(size().expandedTo(sizeHint()));
    shell::CenterForm(this);
}

void frmPsnfilter::cmdOK_Click()
{
    // On failure the dialog stays open with the condition still in the builder, so the user can
    // correct it. The error itself goes to the log, since the message shown is a fixed text.
    if (const Status applied = m_list.applyFilter(m_builder->condition()); !applied.ok()) {
        logged(lcPersonnel(), applied.error(), u"filtering the personnel list"_s);
        MessageService::current().message(u"输入的筛选条件非法，请修改！"_s, MessageService::Icon::Critical,
                                          u"数据筛选"_s, MessageService::Buttons::Ok, 0, true);
        return;
    }
    accept();
}

} // namespace wj::personnel
