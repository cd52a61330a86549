/*
 * Looks up a person by number or by name and then steps a grid through the rows found. The dialog
 * cleans its two boxes while keys arrive, runs the matching search on OK and writes the outcome
 * through references to the caller's flag and row list, so both must outlive it. After it closes,
 * showLocated and stepLocated walk that same list with a position and a timer that the caller
 * keeps between ticks.
 */
#include "tax/ui/personlocatedialog.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/gridhelpers.h"
#include "platform/ui/messageservice.h"
#include "shell/texthelpers.h"
#include "shell/ui/windowhelpers.h"
#include "tax/ui/reportdialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Both limits are compared with AnsiLen, which counts bytes; the one exception is the number box
// in Characters mode, where kNumberBytes also serves as a length in characters.
constexpr int kNumberBytes = 10;
constexpr int kNameBytes = 50;
const QColor kIdleBack(0xC0, 0xC0, 0xC0);

// The idle box is disabled as well as greyed, so it can take neither focus nor keys.
void setIdle(QLineEdit* box, bool idle)
{
    box->setEnabled(!idle);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, idle ? kIdleBack : QApplication::palette().color(QPalette::Window));
    p.setColor(QPalette::Disabled, QPalette::Base,
               idle ? kIdleBack : QApplication::palette().color(QPalette::Window));
    box->setPalette(p);
}

} // namespace

// found and rows are kept as references and stay untouched until OK runs a search, so cancelling
// straight away leaves the caller's old values in place.
PersonLocateDialog::PersonLocateDialog(const QString& name, Searches searches, bool& found, QList<int>& rows,
                                       NumberLimit limit, QWidget* parent)
    : QDialog(parent)
    , m_searches(std::move(searches))
    , m_found(found)
    , m_rows(rows)
    , m_limit(limit)
{
    setObjectName(name);
    setWindowTitle(u"人员定位"_s);
    auto* frame = new QGroupBox(u"定位方式"_s, this);
    auto* grid = new QGridLayout(frame);
    m_byNumber = new QRadioButton(u" 按人员编号"_s, frame);
    m_byNumber->setObjectName(u"optRY(0)"_s);
    m_byName = new QRadioButton(u" 按人员姓名"_s, frame);
    m_byName->setObjectName(u"optRY(1)"_s);
    m_number = new QLineEdit(frame);
    m_number->setObjectName(u"txtNum"_s);
    m_name = new QLineEdit(frame);
    m_name->setObjectName(u"txtName"_s);
    grid->addWidget(m_byNumber, 0, 0);
    grid->addWidget(m_number, 0, 1);
    grid->addWidget(m_byName, 1, 0);
    grid->addWidget(m_name, 1, 1);

    layOutReportDialog(this, u"请选择定位方式："_s, frame, {u"确认"_s, u"cmdOK"_s},
                       {u"取消"_s, u"cmdCancel"_s}, [this] { cmdOK_Click(); });

    connect(m_byNumber, &QRadioButton::clicked, this, [this] { optRY_Click(0); });
    connect(m_byName, &QRadioButton::clicked, this, [this] { optRY_Click(1); });
    // textEdited is emitted for the user's edits and not for setText, so clean can write the text
    // back without calling itself again.
    for (QLineEdit* box : {m_number, m_name}) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, box] { clean(box, typingCountsBytes(box)); });
        connect(box, &QLineEdit::editingFinished, this, [this, box] { clean(box, true); });
    }
    // maxLength counts characters, so while typing the box may hold more than 10 bytes; the cut to
    // bytes comes with editingFinished.
    if (m_limit == NumberLimit::Characters)
        m_number->setMaxLength(kNumberBytes);
    // setChecked does not emit clicked, so optRY_Click does not run here and the two idle states
    // are set by hand.
    m_byNumber->setChecked(true);
    setIdle(m_number, false);
    setIdle(m_name, true);
    shell::resizeTwips(this, 4200, 2600);
    shell::CenterForm(this);
}

// Setting the button matters for a direct call, since a click has checked it already. The focus
// comes last because a disabled box could not take it.
void PersonLocateDialog::optRY_Click(int index)
{
    optRY(index)->setChecked(true);
    setIdle(m_number, index != 0);
    setIdle(m_name, index == 0);
    (index == 0 ? m_number : m_name)->setFocus();
}

void PersonLocateDialog::clean(QLineEdit* box, bool cut)
{
    const int limit = box == m_number ? kNumberBytes : kNameBytes;
    QString text = box->text();
    // Refused characters go first, so that they do not use up bytes of the limit.
    for (const QChar c : refusedCharacters())
        text.remove(c);
    if (cut && shell::AnsiLen(text) > limit)
        text = shell::AnsiLeft(text, limit);
    // Writing back an unchanged text would still move the cursor to the end, so it is skipped.
    if (text != box->text())
        box->setText(text);
}

bool PersonLocateDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter is consumed here; passed on, it could also press the default OK button and run the
    // search a second time.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        cmdOK_Click();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        return false;
    default:
        break;
    }
    const QString typed = key->text();
    // Keys without printable text, such as arrows and Ctrl shortcuts, go on to the box. A pasted
    // text is cleaned afterwards through textEdited.
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    if (refusedCharacters().contains(typed.at(0)))
        return true;
    if (!typingCountsBytes(box))
        return false; // the box's length in characters limits it
    const int limit = box == m_number ? kNumberBytes : kNameBytes;
    // With 9 bytes in the number box, a two-byte character would make 11, over the limit of 10,
    // and is swallowed. A selection lets the key pass because it replaces text; clean then cuts
    // what is still too long.
    if (shell::AnsiLen(box->text()) + shell::AnsiLen(typed) > limit && !box->hasSelectedText()) {
        // At the limit the key is swallowed and the text cut back to it.
        clean(box, true);
        return true;
    }
    return false;
}

void PersonLocateDialog::cmdOK_Click()
{
    const bool byNumber = m_byNumber->isChecked();
    QLineEdit* box = byNumber ? m_number : m_name;
    // Cleared before the search, so a refused one leaves false and an empty list. A message keeps
    // the dialog open for another try, while an outcome without message or rows closes it with
    // found still false.
    m_found = false;
    m_rows.clear();
    const LocateOutcome o = byNumber ? m_searches.byNumber(box->text()) : m_searches.byName(box->text());
    if (o.message) {
        MessageService::current().inform(o.message->text, o.message->title);
        box->setFocus();
        return;
    }
    m_rows = o.rows;
    m_found = !o.rows.isEmpty();
    accept();
}

// An empty list returns before pos is reset, so the position and the grid stay as they were.
void showLocated(ui::FlexGrid& grid, const QList<int>& rows, int col, int& pos, QTimer& timer)
{
    if (rows.isEmpty())
        return;
    grid.setFocus();
    pos = 0;
    ui::LocateGridCell(grid, rows.first(), col);
    if (rows.size() > 1)
        timer.start();
}

// With rows {3, 7, 9} and pos 0, the first tick shows row 7 and restarts the timer, as 1 + 1 < 3;
// the second shows row 9 and leaves it stopped. Declining the question also ends the walk, with
// pos still on the row shown.
void stepLocated(ui::FlexGrid& grid, const QList<int>& rows, int col, int& pos, QTimer& timer)
{
    // Stopped before the question, so that no further tick can fire while it is open.
    timer.stop();
    if (pos + 1 >= rows.size())
        return;
    if (!MessageService::current().ask(kNamesakesText, kReportTitle, MessageService::Icon::Information))
        return;
    ++pos;
    ui::LocateGridCell(grid, rows[pos], col);
    if (pos + 1 < rows.size())
        timer.start();
}

} // namespace wj::tax
