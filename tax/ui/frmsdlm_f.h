#pragma once

#include <QDialog>

class QListWidget;
class QProgressBar;

namespace wj::tax {

class WithholdingWindow;

// "栏目选择": which optional columns the withholding report shows; a changed
// choice rebuilds the report window's grid from the month's stored rows.
class frmSDLM_f : public QDialog
{
    Q_OBJECT

public:
    explicit frmSDLM_f(WithholdingWindow& window, QWidget* parent = nullptr);

    void CmdOK_Click();
    QListWidget* lstBX() const { return m_standard; }
    QListWidget* lstKX() const { return m_optional; }

private:
    void setBusy(bool busy);

    WithholdingWindow& m_window;
    QListWidget* m_standard = nullptr;
    QListWidget* m_optional = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace wj::tax
