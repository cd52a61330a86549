#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QObject;

namespace wj::test {

// The clerk at the next save dialog the real message service opens, while
// this object lives: picks the type `filter` (the one shown when empty),
// types `fileName` (keeps the proposed one when empty), presses 保存 and answers
// Qt's "already exists" question, if one comes, with Yes when `replace`; a
// dialog still open after that is cancelled. With `shot`, pictures of the
// dialog and of the question.
class SaveDialogClerk
{
public:
    explicit SaveDialogClerk(QString fileName = {}, QString filter = {}, bool replace = false, QString shot = {});
    ~SaveDialogClerk();
    SaveDialogClerk(const SaveDialogClerk&) = delete;
    SaveDialogClerk& operator=(const SaveDialogClerk&) = delete;

    // What the clerk met.
    bool shown = false;
    QString name;     // the file name box at 保存
    QString suffix;   // the dialog's default suffix when 保存 was pressed
    QString question; // Qt's own "already exists" question, empty when none came

private:
    void await(int turnsLeft);
    void answer(QFileDialog& dialog);

    QString m_name;
    QString m_filter;
    bool m_replace;
    QString m_shot;
    // What the pending looks and answers run in: they end with the clerk.
    std::unique_ptr<QObject> m_context;
};

} // namespace wj::test
