#pragma once

#include "allocation/fttypetable.h"
#include "allocation/typewizard.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace wj::shell {
class UpDown;
}

namespace wj::allocation {

class AllocationTypeList;
struct AllocationSite;

// "分摊计提比例设置": the first step of the type wizard, the type's name and its
// ratio. It writes nothing: "下一步 >" hands both to the second step through
// the wizard state.
class frmJTBL : public QDialog
{
    Q_OBJECT

public:
    // selected: the type list's selected type, the one a modification changes.
    frmJTBL(AllocationSite& site, const FtType* selected, QWidget* parent = nullptr);

    QLineEdit* txt_typeset() const { return m_name; }
    QLineEdit* txtJTBL() const { return m_ratio; }
    shell::UpDown* UpDownGH() const { return m_upDown; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    void cmdOK_Click();
    void txtJTBL_LostFocus();
    void UpDownGH_Change(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nameKey(QKeyEvent* key);
    // The ratio box back in front with its text selected.
    void backToRatio();

    AllocationSite& m_site;
    TypeWizardState& m_state;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_ratio = nullptr;
    shell::UpDown* m_upDown = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The wizard from the type list's 增加 or 修改 (the operation already in the
// state): step 1, then step 2, back and forth as the operator goes. True when
// step 2 saved the type.
bool runTypeWizard(AllocationSite& site, const AllocationTypeList& list, QWidget* parent);

} // namespace wj::allocation
