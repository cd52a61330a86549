/*
 * Builds the text of a function call in two dialogs shown one after the other. Step 1 holds a
 * reference to step 2, so a selection in its list relabels the argument rows of step 2 at once.
 * Step 2 opens a list of names, which writes the chosen name back into the row whose button was
 * pressed. runFunctionWizard loops over both dialogs and returns the finished call or nothing. The
 * argument texts outlive the dialogs in one static, filled when step 2 goes back or step 1 is
 * cancelled, and emptied when step 2 ends in another way.
 */
#include "items/ui/frmhsxd.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

// The step-2 state of this run, while step 2 counts as loaded.
std::optional<WizardStep2State>& keptStep2()
{
    // A function-local static lives until the program ends, while the dialogs sit on the stack of
    // runFunctionWizard. An empty optional means nothing is kept, and the next run starts with
    // blank texts and row 0.
    static std::optional<WizardStep2State> kept;
    return kept;
}

// Picture 1230 of the reference buttons: a small list.
QIcon referencePicture()
{
    QPixmap pm(16, 16);
    // A new QPixmap has undefined pixels, so it is cleared before the painter starts.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 13, 13);
    p.setPen(QColor(20, 60, 160));
    // Steps of 3 give lines at y = 4, 7 and 10, inside the frame.
    for (int y = 4; y <= 11; y += 3)
        p.drawLine(4, y, 11, y);
    return QIcon(pm);
}

QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* namedButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Buttons in a QDialog are auto-default, so a focused one would take Enter. Switched off,
    // Enter stays with the one button that each dialog marks by setDefault.
    b->setAutoDefault(false);
    return b;
}

void fixedDialog(QDialog* d, const QString& name, const QString& title)
{
    d->setObjectName(name);
    d->setWindowTitle(title);
    // CustomizeWindowHint drops the usual title bar buttons, and only the close button is added
    // back. Closing that way rejects the dialog, so in step 2 it discards the kept texts just as
    // cancelling does.
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

} // namespace

// --- step 1 -----------------------------------------------------------------

frmHSXD1::frmHSXD1(frmHSXD2& step2, const QString& appPath, QWidget* parent)
    : QDialog(parent), m_step2(step2)
{
    fixedDialog(this, u"frmHSXD1"_s, u"函数向导——步骤之1"_s);
    auto* prompt = namedLabel(this, u"lblPrompt"_s, u"请选择需要的函数，然后按“下一步”按钮以输入参数。"_s);
    prompt->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"HSName"_s);
    // List rows follow the order of wizardFunctions(), and showFunction uses the row as an index
    // into it. A sorted list would describe the wrong function.
    for (const WizardFunction& f : wizardFunctions())
        m_list->addItem(f.name);

    auto* frame = new QGroupBox(u"函数说明"_s, this);
    frame->setObjectName(u"Frame1"_s);
    m_title = namedLabel(frame, u"Label1"_s);
    m_syntax = namedLabel(frame, u"Label8"_s);
    m_line1 = namedLabel(frame, u"Label6"_s);
    m_line2 = namedLabel(frame, u"Label7"_s);
    m_example = namedLabel(frame, u"lblExample"_s);
    auto* frameLayout = new QVBoxLayout(frame);
    for (QLabel* l : {m_title, m_syntax, m_line1, m_line2})
        frameLayout->addWidget(l);
    frameLayout->addWidget(namedLabel(frame, u"Label9"_s, u"例如："_s));
    frameLayout->addWidget(m_example);
    frameLayout->addStretch();

    auto* help = namedButton(this, u"cmdHelp"_s, u"帮助"_s);
    auto* cancel = namedButton(this, u"cmdCancel"_s, u"取消"_s);
    auto* next = namedButton(this, u"cmdNext"_s, u"下一步>"_s);
    next->setDefault(true);
    connect(help, &QPushButton::clicked, this, [appPath] { shell::ShowHelpPage(appPath, u"frmHSXD1"_s); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(namedLabel(this, u"Label2"_s, u"函数名："_s));
    listColumn->addWidget(m_list, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(listColumn);
    middle->addWidget(frame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(next);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Connected after the labels are made, because showFunction writes to them.
    connect(m_list, &QListWidget::currentRowChanged, this, &frmHSXD1::showFunction);
    shell::resizeTwips(this, 6600, 4200);
    selectFunction(0);
    shell::CenterForm(this);
}

int frmHSXD1::current() const
{
    return m_list->currentRow();
}

void frmHSXD1::selectFunction(int index)
{
    // currentRowChanged is emitted only when the row really changes. The direct call below fills
    // the labels and step 2 even if this row was current already; a second run gives the same
    // result.
    m_list->setCurrentRow(index);
    showFunction(index);
}

void frmHSXD1::showFunction(int index)
{
    // The row is -1 when nothing is selected; labels and step 2 then keep the last valid function.
    if (index < 0 || index >= wizardFunctions().size())
        return;
    const WizardFunction& f = wizardFunctions()[index];
    m_syntax->setText(f.syntax);
    m_title->setText(f.title);
    m_line1->setText(f.line1);
    m_line2->setText(f.line2);
    m_example->setText(f.example);
    m_step2.setFunction(index);
}

// --- step 2 -----------------------------------------------------------------

frmHSXD2::frmHSXD2(const WizardStep2State& kept, std::function<ReferenceLists()> references, const QString& appPath,
                   QWidget* parent)
    : QDialog(parent), ClickIsOk(kept.clickIsOk), m_references(std::move(references))
{
    fixedDialog(this, u"frmHSXD2"_s, u"函数向导——步骤之2"_s);
    m_name = namedLabel(this, u"Label1"_s);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_title = namedLabel(this, u"Label2"_s);
    m_line1 = namedLabel(this, u"Label3"_s);
    m_line2 = namedLabel(this, u"Label4"_s);
    m_argument = namedLabel(this, u"Label5"_s);
    m_description = namedLabel(this, u"Label6"_s);

    auto* rows = new QGridLayout;
    const QIcon picture = referencePicture();
    for (int row = 0; row < 3; ++row) {
        m_captions[row] = namedLabel(this, u"lblArg(%1)"_s.arg(row));
        // Kept texts go back by row, whichever function is chosen now. The object name counts from
        // 1, so row 0 is Text1, while caption and button names count from 0.
        m_boxes[row] = new QLineEdit(kept.texts[row], this);
        m_boxes[row]->setObjectName(u"Text%1"_s.arg(row + 1));
        m_refButtons[row] = new QToolButton(this);
        m_refButtons[row]->setObjectName(u"cmdCZ(%1)"_s.arg(row));
        m_refButtons[row]->setIcon(picture);
        // row is captured by value, so each button passes its own number.
        connect(m_refButtons[row], &QToolButton::clicked, this, [this, row] { openReference(row); });
        rows->addWidget(m_captions[row], row, 0);
        rows->addWidget(m_boxes[row], row, 1);
        rows->addWidget(m_refButtons[row], row, 2);
    }

    auto* help = namedButton(this, u"cmdHelp"_s, u"帮助"_s);
    auto* cancel = namedButton(this, u"cmdCancel"_s, u"取消"_s);
    auto* back = namedButton(this, u"cmdBack"_s, u"<上一步"_s);
    auto* finish = namedButton(this, u"cmdFinish"_s, u"完成"_s);
    finish->setDefault(true);
    connect(help, &QPushButton::clicked, this, [appPath] { shell::ShowHelpPage(appPath, u"frmHSXD2"_s); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Back is 2, apart from Rejected (0) and Accepted (1), so the caller can tell the three
    // endings apart.
    connect(back, &QPushButton::clicked, this, [this] { done(Back); });
    connect(finish, &QPushButton::clicked, this, &QDialog::accept);

    auto* description = new QVBoxLayout;
    for (QLabel* l : {m_name, m_title, m_line1, m_line2})
        description->addWidget(l);
    description->addSpacing(6);
    description->addWidget(m_argument);
    description->addWidget(m_description);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(back);
    buttons->addWidget(finish);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(description);
    layout->addLayout(rows);
    layout->addStretch();
    layout->addLayout(buttons);
    shell::resizeTwips(this, 6600, 4200);
    setFunction(0);
    shell::CenterForm(this);
}

void frmHSXD2::setFunction(int index)
{
    // A bad index changes nothing. call and insertReference use m_function without a check and
    // rely on this.
    if (index < 0 || index >= wizardFunctions().size())
        return;
    m_function = index;
    const WizardFunction& f = wizardFunctions()[index];
    m_name->setText(f.name);
    m_title->setText(f.title);
    m_line1->setText(f.line1);
    m_line2->setText(f.line2);
    m_argument->setText(f.argument);
    m_description->setText(f.description);
    // The loop reads entries 0 to 2, also for rows that are then hidden, so at least three
    // captions are needed.
    const QStringList captions = rowCaptionsOf(f);
    for (int row = 0; row < 3; ++row) {
        m_captions[row]->setText(captions[row]);
        for (QWidget* w : {static_cast<QWidget*>(m_captions[row]), static_cast<QWidget*>(m_boxes[row]),
                           static_cast<QWidget*>(m_refButtons[row])})
            w->setVisible(f.rows[row]);
    }
}

QString frmHSXD2::text(int row) const
{
    return row >= 0 && row < 3 ? m_boxes[row]->text() : QString();
}

void frmHSXD2::insertReference(ReferenceKind kind, const QString& name)
{
    // ClickIsOk is public and may come from a kept state; the clamp keeps it a valid box index, so
    // 5 would become 2.
    const int row = std::clamp(ClickIsOk, 0, 2);
    // Row 0 is a condition only where the function has one: substr's first row is a text.
    const bool condition = row == 0 && wizardFunctions()[m_function].call == WizardFunction::Call::All &&
                           wizardFunctions()[m_function].rowCaptions.isEmpty();
    m_boxes[row]->insert(referenceText(kind, name, condition));
}

QString frmHSXD2::call() const
{
    // The texts of hidden rows are passed too, since setFunction hides boxes without clearing
    // them.
    return wizardCall(wizardFunctions()[m_function], text(0), text(1), text(2));
}

WizardStep2State frmHSXD2::state() const
{
    return {{text(0), text(1), text(2)}, ClickIsOk};
}

void frmHSXD2::openReference(int row)
{
    // Set before the list opens, because insertReference reads it to find the row to fill.
    ClickIsOk = row;
    // The names are read anew at each opening. Calling an empty std::function would throw, so
    // empty lists stand in when no reader was given.
    frmItemCZ list(*this, m_references ? m_references() : ReferenceLists{}, this);
    ui::MessageService::current().exec(list);
}

// --- reference list ---------------------------------------------------------

frmItemCZ::frmItemCZ(frmHSXD2& step2, ReferenceLists lists, QWidget* parent)
    : QDialog(parent), m_step2(step2), m_lists(std::move(lists))
{
    fixedDialog(this, u"frmItemCZ"_s, u"参照"_s);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(u"cboCZ"_s);
    // The order is fixed by use: fill takes 1 for departments and 2 for person categories, and
    // cmdOK_Click casts the index to ReferenceKind.
    m_kind->addItems({u"工资项目"_s, u"部门名称"_s, u"人员类别"_s});
    m_list = new QListWidget(this);
    m_list->setObjectName(u"lstCZ"_s);
    auto* ok = namedButton(this, u"cmdOK"_s, u"确认"_s);
    ok->setDefault(true);
    auto* cancel = namedButton(this, u"cmdCancel"_s, u"取消"_s);
    connect(ok, &QPushButton::clicked, this, &frmItemCZ::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Adding the first entries above already changed the index, when m_list was still null.
    // Connecting only now avoids that call, and fill(0) below does the first filling.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &frmItemCZ::fill);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(namedLabel(this, u"Label1"_s, u"参照列表："_s));
    layout->addWidget(m_kind);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    shell::resizeTwips(this, 3600, 4200);
    fill(0);
    shell::CenterForm(this);
}

void frmItemCZ::fill(int kind)
{
    m_list->clear();
    const QStringList& names = kind == 1 ? m_lists.departments : kind == 2 ? m_lists.personCategories : m_lists.items;
    m_list->addItems(names);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void frmItemCZ::cmdOK_Click()
{
    // An empty list has no current item; the dialog then closes without inserting anything.
    if (QListWidgetItem* chosen = m_list->currentItem())
        m_step2.insertReference(static_cast<ReferenceKind>(m_kind->currentIndex()), chosen->text());
    accept();
}

// --- the run ----------------------------------------------------------------

std::optional<QString> runFunctionWizard(std::function<ReferenceLists()> references, const QString& appPath,
                                         QWidget* parent)
{
    // Step 2 is made first because step 1 refers to it, and as locals they are destroyed in the
    // opposite order.
    frmHSXD2 step2(keptStep2().value_or(WizardStep2State{}), std::move(references), appPath, parent);
    frmHSXD1 step1(step2, appPath, parent);
    ui::MessageService& service = ui::MessageService::current();
    for (;;) {
        if (service.exec(step1) != QDialog::Accepted) {
            // Step 2 stays loaded with its texts.
            keptStep2() = step2.state();
            return std::nullopt;
        }
        const int result = service.exec(step2);
        if (result == frmHSXD2::Back) {
            keptStep2() = step2.state();
            continue;
        }
        // "取消" and "完成" close both steps.
        keptStep2().reset();
        // call reads the boxes of step2, not the kept state, so the reset above does not affect
        // it.
        if (result == QDialog::Accepted)
            return step2.call();
        return std::nullopt;
    }
}

void resetFunctionWizard()
{
    keptStep2().reset();
}

} // namespace wj::items
