/*
 * Two tool windows laid out in code. The notebook loads one user's text for one day from the
 * settings when it is constructed and writes it back only through save(), which the save button
 * calls before it accepts; closing drops the edits. The calculator sends button clicks and
 * keyboard input alike through press(), which hands one character to the engine and then copies
 * the engine's display into the read-only field.
 */
#include "shell/ui/tooldialogs.h"

#include "shell/ui/usersettings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

NotebookDialog::NotebookDialog(const QString& user, const QDate& day, QWidget* parent)
    : QDialog(parent), m_user(user), m_day(day)
{
    setObjectName(u"SuiteNotebook"_s);
    setWindowTitle(u"记事簿"_s);
    auto* column = new QVBoxLayout(this);
    auto* date = new QLabel(day.toString(u"yyyy-MM-dd"_s), this);
    date->setObjectName(u"lblDate"_s);
    column->addWidget(date);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"txtNotes"_s);
    m_text->setPlainText(storedNotes(user, day));
    column->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(this);
    auto* saveButton = buttons->addButton(u"保存"_s, QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(u"cmdSave"_s);
    auto* closeButton = buttons->addButton(u"关闭"_s, QDialogButtonBox::RejectRole);
    closeButton->setObjectName(u"cmdClose"_s);
    // The text is stored before accept() ends the dialog, so code that reacts to the acceptance
    // already reads the new notes.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        save();
        accept();
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(420, 320);
}

// For user a/b on 5 March 2024 the key is Notebook/a%2Fb/2024-03-05. Changing the encoding or the
// date format would cut users off from notes already stored.
QString NotebookDialog::key(const QString& user, const QDate& day)
{
    // The user's name may hold characters that QSettings reads as groups.
    return u"Notebook/"_s + QString::fromLatin1(QUrl::toPercentEncoding(user)) + u'/' + day.toString(u"yyyy-MM-dd"_s);
}

QString NotebookDialog::storedNotes(const QString& user, const QDate& day)
{
    // A day without an entry gives an invalid variant and so an empty string.
    return userSettings()->value(key(user, day)).toString();
}

QString NotebookDialog::notes() const
{
    return m_text->toPlainText();
}

void NotebookDialog::setNotes(const QString& text)
{
    m_text->setPlainText(text);
}

void NotebookDialog::save()
{
    auto settings = userSettings();
    // Only a text of no characters at all removes the entry; spaces or line breaks alone are
    // stored.
    if (notes().isEmpty())
        settings->remove(key(m_user, m_day));
    else
        settings->setValue(key(m_user, m_day), notes());
}

CalculatorDialog::CalculatorDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"SuiteCalculator"_s);
    setWindowTitle(u"计算器"_s);
    auto* grid = new QGridLayout(this);
    m_display = new QLineEdit(u"0"_s, this);
    m_display->setObjectName(u"txtDisplay"_s);
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    // Neither the display nor the buttons take the focus, so typed keys reach the dialog's
    // keyPressEvent.
    m_display->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(m_display, 0, 0, 1, 4);

    struct Key
    {
        // The character press() receives; it differs from the face only for the backspace arrow,
        // which sends B.
        QChar key;
        QString face;
        QString name;
        int row, column;
    };
    const QList<Key> keys = {
        {u'C', u"C"_s, u"cmdClear"_s, 1, 0},   {u'B', u"←"_s, u"cmdBack"_s, 1, 1},
        {u'/', u"/"_s, u"cmdDivide"_s, 1, 2},  {u'*', u"*"_s, u"cmdMultiply"_s, 1, 3},
        {u'7', u"7"_s, u"cmdKey7"_s, 2, 0},    {u'8', u"8"_s, u"cmdKey8"_s, 2, 1},
        {u'9', u"9"_s, u"cmdKey9"_s, 2, 2},    {u'-', u"-"_s, u"cmdMinus"_s, 2, 3},
        {u'4', u"4"_s, u"cmdKey4"_s, 3, 0},    {u'5', u"5"_s, u"cmdKey5"_s, 3, 1},
        {u'6', u"6"_s, u"cmdKey6"_s, 3, 2},    {u'+', u"+"_s, u"cmdPlus"_s, 3, 3},
        {u'1', u"1"_s, u"cmdKey1"_s, 4, 0},    {u'2', u"2"_s, u"cmdKey2"_s, 4, 1},
        {u'3', u"3"_s, u"cmdKey3"_s, 4, 2},    {u'=', u"="_s, u"cmdEquals"_s, 4, 3},
        {u'0', u"0"_s, u"cmdKey0"_s, 5, 0},    {u'.', u"."_s, u"cmdPoint"_s, 5, 2},
    };
    for (const Key& k : keys) {
        auto* button = new QPushButton(k.face, this);
        button->setObjectName(k.name);
        button->setFocusPolicy(Qt::NoFocus);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter belongs to the
        // equals key here.
        button->setAutoDefault(false);
        // A copy for the lambda, because k refers into a list that ends with the constructor.
        const QChar key = k.key;
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        // Zero spans columns 0 and 1, which is why the point sits in column 2.
        if (k.key == u'0')
            grid->addWidget(button, k.row, k.column, 1, 2);
        else
            grid->addWidget(button, k.row, k.column);
    }
}

void CalculatorDialog::press(QChar key)
{
    m_engine.press(key);
    m_display->setText(m_engine.display());
}

QString CalculatorDialog::display() const
{
    return m_display->text();
}

void CalculatorDialog::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        press(u'=');
    } else if (event->key() == Qt::Key_Backspace) {
        press(u'B');
    } else if (event->key() == Qt::Key_Delete) {
        // Delete clears the whole entry, as the C button does.
        press(u'C');
    } else if (text.size() == 1 && u"0123456789.+-*/="_s.contains(text[0])) {
        // Keys such as Shift carry no text, so the length is checked before text[0] is read.
        press(text[0]);
    } else {
        // Escape arrives here and closes the dialog. Typed letters do too, so B and C on the
        // keyboard are not taken as backspace and clear.
        QDialog::keyPressEvent(event);
    }
}

} // namespace wj::shell
