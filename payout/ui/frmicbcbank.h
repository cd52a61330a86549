#pragma once

#include "payout/icbcexport.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace wj::payout {

// The one-bank export window: one row per entry the operator types, laid out
// at run time from "icbc.xml", then the "|" file through the save dialog.
class frmICBCBank : public QDialog
{
    Q_OBJECT

public:
    frmICBCBank(IcbcExport logic, QList<IcbcPayee> payees, QDate loginDate, QWidget* parent = nullptr);

    // Reads the entries and lays out their rows; on a missing file says so and
    // leaves the window empty.
    bool load();
    // "确认": keeps the entries, then builds, checks and saves the file.
    void confirm();

    IcbcExport& logic() { return m_logic; }
    QGroupBox* frame() const { return m_frame; }
    QList<QLineEdit*> textBoxes() const { return m_boxes; }

private:
    void layOut();

    IcbcExport m_logic;
    QList<IcbcPayee> m_payees;
    QDate m_loginDate;
    QGroupBox* m_frame = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    QList<QLineEdit*> m_boxes;
};

} // namespace wj::payout
