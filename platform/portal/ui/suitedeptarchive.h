#pragma once

#include "platform/portal/deptarchive.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {

class PortalLogin;

// The department archive window (部门档案): the departments as a tree by the
// coding scheme, and 增加, 修改, 删除 with 保存 and 放弃.
class DeptArchiveDialog : public QDialog
{
    Q_OBJECT

public:
    DeptArchiveDialog(DeptArchive& archive, const QString& accountName, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    // The department whose node is current; empty at the root.
    QString currentCode() const;
    void select(const QString& code);

    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdSave_Click();
    void cmdCancel_Click();

private:
    enum class Mode { Browse, Adding, Editing };

    void fillTree(const QString& current);
    void showCurrent();
    void setMode(Mode mode);
    // Says why a change did not go through: a refusal warns, a failure is an error.
    void say(const Status& status);

    DeptArchive& m_archive;
    QString m_accountName;
    Mode m_mode = Mode::Browse;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_scheme = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_exit = nullptr;
};

// The archive object the module creates: it is handed the account database of
// the login and, when it accepts it, shows its editor.
class SuiteDeptArchive
{
public:
    SuiteDeptArchive();
    ~SuiteDeptArchive();

    // Accepts an open database that holds the suite's Department table. The
    // login names the account's other years, which a deletion asks too.
    bool SetDatabase(db::SuiteDatabase& db, PortalLogin* login);
    // Modal; returns when the operator closes it.
    void ShowEditor(QWidget* owner);
    DeptArchive* archive() const { return m_archive.get(); }

private:
    std::unique_ptr<DeptArchive> m_archive;
    QString m_accountName;
};

} // namespace wj::portal
