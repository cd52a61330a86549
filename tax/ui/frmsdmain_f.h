#pragma once

#include "tax/taxmonth.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace wj::tax {

// What the parameters dialog needs around it: its logic's context, the run's
// parameters of its currency, and the main window's task, menus and wait message.
struct TaxMonthEnv
{
    db::SuiteDatabase* db = nullptr;
    TaxMonthContext context;
    TaxReportParams* params = nullptr;
    std::function<void()> endTask;      // TaskCls.TaskEnd "WA0304"
    std::function<void()> restoreMenus; // SetGradeMenus
    std::function<void(int)> waitMessage;
};

// "栏目选择": the withholding report's columns, income text and taxable item of
// the open month; its twin for a foreign-currency category differs in its
// caption, its standard columns and two more refused characters.
class TaxMonthDialog : public QDialog
{
    Q_OBJECT

public:
    TaxMonthDialog(TaxMonthEnv env, bool foreign, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    // Drops the refused characters and cuts to 10 bytes; true when it changed the text.
    bool cleanArticle();

    TaxMonthEnv m_env;
    bool m_foreign;
    bool m_confirmed = false;
    QList<OfferedItem> m_items;
    QListWidget* m_standard = nullptr;
    QListWidget* m_optional = nullptr;
    QLineEdit* m_article = nullptr;
    QComboBox* m_item = nullptr;
};

class frmSDMain_f : public TaxMonthDialog
{
public:
    explicit frmSDMain_f(TaxMonthEnv env, QWidget* parent = nullptr)
        : TaxMonthDialog(std::move(env), false, parent)
    {}
};

class frmSDMainWB_f : public TaxMonthDialog
{
public:
    explicit frmSDMainWB_f(TaxMonthEnv env, QWidget* parent = nullptr)
        : TaxMonthDialog(std::move(env), true, parent)
    {}
};

} // namespace wj::tax
