#include "testsupport/savedialog.h"

#include "testsupport/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

SaveDialogClerk::SaveDialogClerk(QString fileName, QString filter, bool replace, QString shot)
    : m_name(std::move(fileName))
    , m_filter(std::move(filter))
    , m_replace(replace)
    , m_shot(std::move(shot))
    , m_context(std::make_unique<QObject>())
{
    await(1000);
}

SaveDialogClerk::~SaveDialogClerk() = default;

// Looks for the dialog at each turn of an event loop: the command may run
// loops of its own (a wait message) before it opens the dialog.
void SaveDialogClerk::await(int turnsLeft)
{
    QTimer::singleShot(0, m_context.get(), [this, turnsLeft] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->acceptMode() == QFileDialog::AcceptSave)
            answer(*dialog);
        else if (turnsLeft > 0)
            await(turnsLeft - 1);
    });
}

void SaveDialogClerk::answer(QFileDialog& dialog)
{
    shown = true;
    if (!m_filter.isEmpty()) {
        // As the clerk picks it: the type box from the keyboard.
        auto* types = dialog.findChild<QComboBox*>(u"fileTypeCombo"_s);
        const int wanted = types ? types->findText(m_filter) : -1;
        if (wanted < 0) {
            dialog.reject();
            return;
        }
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < wanted; ++i)
            QTest::keyClick(types, Qt::Key_Down);
    }
    if (!m_name.isEmpty())
        dialog.selectFile(m_name);
    if (const auto* box = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s))
        name = box->text();
    if (!m_shot.isEmpty())
        screenshot(dialog, m_shot);
    // The question comes up inside 保存.
    const QPointer<QFileDialog> asking(&dialog);
    QTimer::singleShot(0, m_context.get(), [this, asking] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !asking || box->parentWidget() != asking.data())
            return;
        question = box->text();
        if (!m_shot.isEmpty())
            screenshot(*box, m_shot + u"-question"_s);
        box->button(m_replace ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    QMetaObject::invokeMethod(&dialog, "accept"); // as 保存 does
    suffix = dialog.defaultSuffix();
    if (dialog.isVisible())
        dialog.reject();
}

} // namespace wj::test
