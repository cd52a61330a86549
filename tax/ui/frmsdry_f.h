#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace wj::tax {

class WithholdingWindow;

// "人员定位": finds persons of the withholding report by number or by name and
// leaves the grid rows found in the report window (bFound, gLocateRows).
class frmSDRY_f : public QDialog
{
    Q_OBJECT

public:
    explicit frmSDRY_f(WithholdingWindow& window, QWidget* parent = nullptr);

    void cmdOK_Click();
    void optRY_Click(int index);
    QLineEdit* txtNum() const { return m_number; }
    QLineEdit* txtName() const { return m_name; }
    QRadioButton* optRY(int index) const { return index == 0 ? m_byNumber : m_byName; }

    // The characters neither box takes.
    static QString refusedCharacters() { return QStringLiteral("|,/\\#?*&\"' "); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Drops refused characters and cuts the text to the box's limit.
    void clean(QLineEdit* box);

    WithholdingWindow& m_window;
    QRadioButton* m_byNumber = nullptr;
    QRadioButton* m_byName = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
};

} // namespace wj::tax
