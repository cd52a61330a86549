#pragma once

#include "personnel/personfile.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace wj::personnel {

// "人员档案导入": the lines of a text file the import refused or skipped, once, at
// the end of the run, with their line numbers; the list can be saved as a text file.
class frmImportReport : public QDialog
{
    Q_OBJECT

public:
    explicit frmImportReport(const QList<ReportLine>& lines, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    QPushButton* saveButton() const { return m_save; }
    // Asks for a file name and writes the list there; false when cancelled or failed.
    bool saveList();

private:
    QList<ReportLine> m_lines;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace wj::personnel
