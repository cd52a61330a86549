#pragma once

#include "payout/filemethodform.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QTabWidget;

namespace wj::payout {

class BankStore;

// "文件方式设置": the file method of the category's bank in use.
class frmfileset : public QDialog
{
    Q_OBJECT

public:
    frmfileset(BankStore& store, QString grade, QWidget* parent = nullptr);

    // Reads the bank in use and its stored method; false when the category uses none.
    bool load();
    FileMethodForm& form() { return m_form; }
    QTabWidget* tabs() const { return m_tabs; }
    // "确认": asks, saves in one transaction, closes; a failure keeps the dialog open.
    void confirm();

private:
    void build();
    void show(const FileMethodForm& f);

    BankStore& m_store;
    QString m_grade;
    int m_bankId = 0;
    FileMethodForm m_form;
    bool m_showing = false;

    QTabWidget* m_tabs = nullptr;
    QRadioButton* m_types[3] = {};
    QRadioButton* m_mirrors[3] = {};
    QCheckBox* m_checks[6] = {};
    QComboBox* m_combos[6] = {};
    QComboBox* m_pad = nullptr;
};

} // namespace wj::payout
