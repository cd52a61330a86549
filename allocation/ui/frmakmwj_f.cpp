/*
 * Takes the payable subject of a category from the user, has it checked and stored, and brings the
 * open detail window's credit columns into line. The constructor loads the stored code and decides
 * by month whether it can be changed. Command1_Click gathers the lines of the detail grid, gives
 * them to PayableSubjectSetting and acts on the outcome: a refusal or failure leaves the dialog
 * open, while NoData and Stored close it.
 */
#include "allocation/ui/frmakmwj_f.h"

#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmaft_q.h"
#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;
using Outcome = PayableSubjectSetting::Outcome;

namespace {

const QString kTitle = u"工资分摊"_s;
constexpr int kWidthTwips = 5400;
// The old windows' heights count the caption and the borders.
constexpr int kFrameTwips = 405;

} // namespace

PayableSubjectDialog::PayableSubjectDialog(AllocationSite& site, PayableKind kind, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
    , m_kind(kind)
    , m_store(site.store->database())
{
    const PayableTexts& texts = payableTexts(kind);
    setObjectName(texts.windowName);
    setWindowTitle(texts.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_explanation = new QLabel(texts.explanation, this);
    m_explanation->setObjectName(u"Label1"_s);
    m_explanation->setWordWrap(true);
    shell::placeTwips(m_explanation, 240, 180, 4920, 540);
    m_label = new QLabel(texts.label, this);
    m_label->setObjectName(u"Label2"_s);
    shell::placeTwips(m_label, 240, 930, 1800, 300);
    m_box = new QLineEdit(this);
    m_box->setObjectName(u"Text1"_s);
    // The filter has to be on the box itself to see a key before the line edit inserts it.
    m_box->installEventFilter(this);
    shell::placeTwips(m_box, 2040, 900, 2700, 330);
    m_reference = new QPushButton(this);
    m_reference->setObjectName(u"Command3"_s);
    QFont bold = m_reference->font();
    bold.setBold(true);
    m_reference->setFont(bold);
    m_reference->setIcon(allocationPicture(1230));
    shell::placeTwips(m_reference, 4770, 900, 330, 330);
    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"Command1"_s);
    m_ok->setDefault(true);
    shell::placeTwips(m_ok, 2520, 1560, 1100, 350);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"Command2"_s);
    shell::placeTwips(m_cancel, 3840, 1560, 1100, 350);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setRange(0, 100);
    shell::placeTwips(m_progress, 240, 2100, 4920, 240);
    m_progress->hide();
    setHeightTwips(texts.normalHeight);
    shell::CenterForm(this);

    connect(m_reference, &QPushButton::clicked, this, &PayableSubjectDialog::Command3_Click);
    connect(m_ok, &QPushButton::clicked, this, &PayableSubjectDialog::Command1_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // After a failed read the dialog still opens, with an empty box; the error is logged and
    // shown, by its detail where there is one.
    const Result<QString> code = m_store.payableSubject(site.grade->cWjGradeNum, kind);
    if (code.ok()) {
        m_box->setText(code.value());
    } else {
        logged(lcAllocation(), code.error(), u"reading the payable subject"_s);
        MessageService::current().message(code.error().detail.isEmpty() ? code.error().text()
                                                                        : code.error().detail,
                                          MessageService::Icon::Critical, kTitle);
    }
    // A closed business month keeps its subjects.
    const bool editable = PayableSubjectSetting::editable(site.grade->iLastMonth, site.login->giMonth);
    // Cancel is not in the list, so a closed month can still be looked at and left.
    for (QWidget* w :
         {static_cast<QWidget*>(m_box), static_cast<QWidget*>(m_reference), static_cast<QWidget*>(m_ok)})
        w->setEnabled(editable);
}

// The frame is taken off the height but not off the width. At 96 dpi, 15 twips to the pixel, a
// height of 3000 leaves 2595 twips or 173 pixels, and the width is 360.
void PayableSubjectDialog::setHeightTwips(int twips)
{
    setFixedSize(ui::FlexGrid::twipsToPixels(kWidthTwips, logicalDpiX()),
                 ui::FlexGrid::twipsToPixels(twips - kFrameTwips, logicalDpiY()));
}

bool PayableSubjectDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        // Compares the text the key produces, not the key code, so the keyboard layout does not
        // matter. Returning true drops the character.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text == u"'"_s || text == u"|"_s)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PayableSubjectDialog::Command3_Click()
{
    if (m_site.subjectRef) {
        const portal::SubjectRef ref = m_site.subjectRef(m_box->text(), this);
        // A cancelled reference leaves the box as it was; the focus goes back to it in either
        // case.
        if (ref.Chosen)
            m_box->setText(ref.Result);
    }
    m_box->setFocus();
}

void PayableSubjectDialog::Command1_Click()
{
    const PayableTexts& texts = payableTexts(m_kind);
    // May be null. Then there are no lines, the month and type are passed as 0, and the progress
    // bar stays hidden.
    FrmaFT_q* detail = m_site.detail;
    QList<FundLine> lines;
    if (detail)
        for (const GridRow& r : detail->gridModel().grid().rows())
            lines.append({r.department, r.personGrade});

    PayableSubjectSetting setting(m_store, m_kind, m_site.grade->cWjGradeNum);
    // The dialog grows for the progress bar only when there are lines to work through, and shrinks
    // back once confirm returns, whatever the outcome.
    const bool working = !lines.isEmpty();
    const auto progress = [this, &lines](int done) {
        // The product is formed in 64 bits before the division, so a large count does not
        // overflow; 50 of 200 lines shows 25.
        m_progress->setValue(int(qint64(done) * 100 / lines.size()));
        // Lets the bar repaint during the run but holds back keys and clicks, so 确认 cannot be
        // pressed again and the dialog cannot be cancelled halfway.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (working) {
        setHeightTwips(texts.workingHeight);
        m_progress->setValue(0);
        m_progress->show();
    }
    // The detail window was opened with the fund accrual window's month.
    const Outcome outcome =
        setting.confirm(m_box->text(), m_site.subjects, lines, detail ? detail->iMonth : 0,
                        detail ? detail->mvar_iJTid : 0, progress);
    if (working) {
        m_progress->hide();
        setHeightTwips(texts.normalHeight);
    }
    // Done for every outcome and before any message, so the box shows the code the outcome speaks
    // of.
    m_box->setText(setting.code());
    switch (outcome) {
    case Outcome::Empty:
    case Outcome::TooLong:
        MessageService::current().message(outcome == Outcome::Empty ? texts.empty : texts.tooLong,
                                          MessageService::Icon::Information, kTitle);
        m_box->setFocus();
        return;
    // No message is shown here for an unknown code; the dialog just stays open.
    case Outcome::Unknown:
        return;
    case Outcome::NotDetail:
        showSubjectRefusal(SubjectVerdict::NotDetail);
        return;
    case Outcome::Controlled:
        showSubjectRefusal(SubjectVerdict::Controlled);
        return;
    case Outcome::Failed:
        MessageService::current().message(setting.error().detail.isEmpty() ? setting.error().text()
                                                                           : setting.error().detail,
                                          MessageService::Icon::Critical, kTitle);
        return;
    // Shows a message but, unlike the refusals above, goes on to accept() and closes the dialog.
    case Outcome::NoData:
        MessageService::current().message(texts.noData, MessageService::Icon::Information, kTitle);
        break;
    case Outcome::Stored: {
        AllocationGridModel& model = detail->gridModel();
        // A subject column that is not a debit one is a credit one. Mode 2 writes the credit code
        // and scope 2 covers all rows, so row 0 is only a formal starting row and the debit code
        // stays empty.
        for (int col = 0; col < model.columnCount(); ++col)
            if (model.grid().isSubjectColumn(col) && !model.grid().isDebitColumn(col))
                model.setSubjectsInTheSameDept(0, col, {}, setting.code(), 2, 2);
        break;
    }
    }
    accept();
}

} // namespace wj::allocation
