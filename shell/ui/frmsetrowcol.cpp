/*
 * Asks for the title and body row heights of a table and whether to save the column widths. The
 * public members carry values both ways: the caller sets the heights, Form_Load() copies them into
 * the boxes, and Command1_Click() writes them back once both boxes pass check(). ReturnValue tells
 * a confirmed dialog from a cancelled one. asker() wraps this sequence into a function that
 * returns the choice or nothing.
 */
#include "shell/ui/frmsetrowcol.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

frmSetRowCol::frmSetRowCol(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"frmSetRowCol"_s);
    setWindowTitle(u"设置行高列宽"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(moduleIcon());

    // The number in the object name matches txtRowHeight(): 1 is the title row, 0 the body.
    m_title = new QLineEdit(this);
    m_title->setObjectName(u"txtRowHeight_1"_s);
    m_body = new QLineEdit(this);
    m_body->setObjectName(u"txtRowHeight_0"_s);
    // Digits only; backspace and editing keys pass as usual.
    for (QLineEdit* box : {m_title, m_body}) {
        // The pattern also accepts an empty box, so emptiness is left to check().
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), box));
        box->installEventFilter(this);
    }
    m_saveWidths = new QCheckBox(u"保存列宽"_s, this);
    m_saveWidths->setObjectName(u"chkSaveColWidth"_s);
    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"Command1"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"Command2"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"表头行高（mm）："_s, this), 0, 0);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(new QLabel(u"表体行高（mm）："_s, this), 1, 0);
    grid->addWidget(m_body, 1, 1);
    grid->addWidget(m_saveWidths, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setFixedSize(sizeHint());

    connect(ok, &QPushButton::clicked, this, &frmSetRowCol::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmSetRowCol::Command2_Click);
}

void frmSetRowCol::Form_Load()
{
    // Reset before each showing, so that closing by the title bar, which does not go through
    // Command2_Click(), also counts as cancelled.
    ReturnValue = false;
    m_body->setText(QString::number(RowHeight));
    m_title->setText(QString::number(TitleRowHeight));
    m_saveWidths->setChecked(true);
}

// The selection waits for the event loop because a mouse click places the cursor after the focus
// arrives and would undo it.
bool frmSetRowCol::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

// Returns true silently, or shows one message and puts the operator back into the box with its
// text selected. For instance 0 and 81 are refused, while 1 and 80 pass.
bool frmSetRowCol::check(QLineEdit* box)
{
    const QString text = box->text().trimmed();
    QString message;
    if (text.isEmpty()) {
        message = u"行高不可为空！"_s;
    } else {
        // The leading digits count, as the old number conversion read them.
        const QRegularExpressionMatch m = QRegularExpression(u"^[0-9]+"_s).match(text);
        const long long value = m.hasMatch() ? m.captured().left(6).toLongLong() : 0;
        if (value < 1 || value > 80)
            message = u"行高必须在1到80之间！"_s;
    }
    if (message.isEmpty())
        return true;
    ui::MessageService::current().message(message, ui::MessageService::Icon::Critical, u"工资管理"_s);
    box->setFocus();
    box->selectAll();
    return false;
}

void frmSetRowCol::Command1_Click()
{
    // The body is checked first and a failure stops there, so only one message appears at a time.
    // The members keep their old values until both boxes pass.
    if (!check(m_body) || !check(m_title))
        return;
    RowHeight = m_body->text().trimmed().toInt();
    TitleRowHeight = m_title->text().trimmed().toInt();
    IsSaveColWidth = m_saveWidths->isChecked();
    ReturnValue = true;
    accept();
}

void frmSetRowCol::Command2_Click()
{
    ReturnValue = false;
    reject();
}

// The returned function keeps only the parent pointer, so the parent must still exist when it is
// called. Each call builds its own dialog on the stack, which is why the members can still be read
// after exec().
RowColDialog frmSetRowCol::asker(QWidget* parent)
{
    return [parent](int rowHeight, int titleRowHeight) -> std::optional<RowColChoice> {
        frmSetRowCol dialog(parent);
        dialog.RowHeight = rowHeight;
        dialog.TitleRowHeight = titleRowHeight;
        dialog.Form_Load();
        ui::MessageService::current().exec(dialog);
        if (!dialog.ReturnValue)
            return std::nullopt;
        return RowColChoice{dialog.RowHeight, dialog.TitleRowHeight, dialog.IsSaveColWidth};
    };
}

} // namespace wj::shell
