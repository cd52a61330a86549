/*
 * Declares the modal settings dialog, whose widgets are plain pointers owned through Qt's parent
 * tree and whose loading, checking and saving are left to a RatePaySettings object.
 */
#pragma once

#include "tax/declarationsetup.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace wj::tax {

class frmRatePaying;

// "设置": the declaration's month range, threshold and amount columns; OK rebuilds the report.
class frmRatePaySet : public QDialog
{
    Q_OBJECT

public:
    frmRatePaySet(frmRatePaying& report, QWidget* parent = nullptr);
    ~frmRatePaySet() override;

    QLineEdit* txtBegin() const { return m_begin; }
    QLineEdit* txtEnd() const { return m_end; }
    QLineEdit* txtMax() const { return m_max; }
    QComboBox* Combo1() const { return m_combo1; }
    QComboBox* Combo2() const { return m_combo2; }
    QComboBox* Combo3() const { return m_combo3; }
    QComboBox* Combo4() const { return m_combo4; }

    void cmdOk_Click();

private:
    void monthEdited(QLineEdit* box, const QString& fallback);
    void maxEdited();

    // Has to outlive the dialog, since OK calls back into it.
    frmRatePaying& m_report;
    std::unique_ptr<RatePaySettings> m_logic;
    QLineEdit* m_begin = nullptr;
    QLineEdit* m_end = nullptr;
    QLineEdit* m_max = nullptr;
    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    // Follows m_combo1, as m_combo4 follows m_combo2; save reads the indexes of these two.
    QComboBox* m_combo3 = nullptr;
    QComboBox* m_combo4 = nullptr;
    // While false, the visible combos do not carry the hidden ones along.
    bool m_loaded = false;
};

} // namespace wj::tax
