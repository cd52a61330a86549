#pragma once

#include "platform/core/pagedrows.h"
#include "platform/suite/reportdictionary.h"

#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::print {
class GridAccess;
}

namespace wj::ui {

class FlexGrid;
class FlexGridAccess;

// The suite's user-report control, reduced to what the payroll module uses.
// A report is its name and folder in the report list, a data source of the
// dictionary, the source's columns it shows in order, the columns it groups
// by (a row per group with the sums of the number columns) and title lines;
// it shows as the title lines over a grid with a totals row. Its definition
// lives in the dictionary beside its report row, keyed by the report's id.
//
// Operations keep the control's names: DoCommand ("Print", "Preview",
// "Print To File", "Export", "Save as", "Terminate"), Design (0 the data, 1 the
// title), SaveReport, DeleteReport, OpenReport and the properties ReportId,
// ReportName, Connection, SystemId, FolderId, Picture and TempDatabase. A
// failing operation answers false and leaves its description in lastError();
// the host shows it. Questions and dialogs go through the message service.
class UserReportDesigner : public QWidget
{
    Q_OBJECT

public:
    explicit UserReportDesigner(QWidget* parent = nullptr);
    ~UserReportDesigner() override;

    // Properties.
    void setConnection(db::SuiteDatabase* db) { m_db = db; }
    db::SuiteDatabase* connection() const { return m_db; }
    void setSystemId(const QString& id) { m_def.systemId = id; }
    QString systemId() const { return m_def.systemId; }
    void setFolderId(qint64 id) { m_def.folderId = id; }
    qint64 folderId() const { return m_def.folderId; }
    void setReportId(qint64 id) { m_def.id = id; }
    qint64 reportId() const { return m_def.id; }
    void setReportName(const QString& name) { m_def.name = name; }
    QString reportName() const { return m_def.name; }
    void setPicture(const QPixmap& picture);
    QPixmap picture() const { return m_picture; }
    // The run's temporary database; the reduced control keeps nothing there.
    void setTempDatabase(db::SuiteDatabase* db) { m_temp = db; }
    db::SuiteDatabase* tempDatabase() const { return m_temp; }

    // The look of the grid.
    void setGridFont(const QFont& font);
    void setGridColors(const QColor& bodyBack, const QColor& bodyText, const QColor& headBack,
                       const QColor& headText);

    // Print, preview and file output go to the host with the print service's
    // mode (1 print, 2 preview, 3 output to a file): it prints the grid.
    void setPrintSink(std::function<void(int mode)> sink) { m_printSink = std::move(sink); }

    // The report of ReportId, or a new one (ReportId 0) for SystemId and
    // FolderId; false when the id names no report or it cannot be read.
    bool OpenReport();
    bool DoCommand(const QString& command);
    // Design(0): source, columns and grouping; Design(1): the title lines.
    // False when cancelled or the new design cannot be shown.
    bool Design(int what);
    // Writes the report under the name (its own when empty); a new report
    // asks its name first. One transaction.
    bool SaveReport(const QString& name);
    // Deletes the report, after the question when ask is true.
    bool DeleteReport(bool ask);

    QString lastError() const { return m_error; }
    const suite::UserReportDef& definition() const { return m_def; }
    FlexGrid* grid() const { return m_grid; }
    print::GridAccess& gridAccess();
    QLabel* titleLabel() const { return m_title; }

    static constexpr int kPrint = 1;
    static constexpr int kPreview = 2;
    static constexpr int kExport = 3;

private:
    bool fail(const QString& text);
    // Shows the definition's rows; false (lastError) when they cannot be read.
    bool refresh();
    // The name a report is saved under; empty when the operator cancelled.
    QString askName(const QString& suggested);
    bool saveAs();
    QString totalsLabel() const;

    db::SuiteDatabase* m_db = nullptr;
    db::SuiteDatabase* m_temp = nullptr;
    suite::UserReportDef m_def;
    QPixmap m_picture;
    QLabel* m_title = nullptr;
    FlexGrid* m_grid = nullptr;
    std::unique_ptr<FlexGridAccess> m_access;
    std::function<void(int)> m_printSink;
    QString m_error;
};

// Design(0): "报表数据", the source, its columns and the grouping.
class UserReportDataDialog : public QDialog
{
    Q_OBJECT

public:
    UserReportDataDialog(const QList<suite::ReportSource>& sources, const suite::UserReportDef& def,
                         QWidget* parent = nullptr);

    QComboBox* cboSource() const { return m_source; }
    QListWidget* lstFields() const { return m_fields; }
    // The shown columns in order; a ticked one is grouped by.
    QListWidget* lstColumns() const { return m_columns; }

    // The source picked (its columns offered), a column added or taken away,
    // moved up or down, as the buttons do.
    void chooseSource(int index);
    void addField(const QString& name);
    void removeColumn(int row);
    void moveColumn(int row, int by);
    void setGrouped(const QString& name, bool grouped);

    // The definition as the dialog leaves it; "请至少选择一个栏目" while no column is shown.
    suite::UserReportDef result() const;
    void cmdOK_Click();

private:
    QList<suite::ReportSource> m_sources;
    suite::UserReportDef m_def;
    QComboBox* m_source = nullptr;
    QListWidget* m_fields = nullptr;
    QListWidget* m_columns = nullptr;
};

// Design(1): "报表标题", one title line per line.
class UserReportTitleDialog : public QDialog
{
    Q_OBJECT

public:
    UserReportTitleDialog(const QStringList& titles, QWidget* parent = nullptr);
    QPlainTextEdit* txtTitles() const { return m_text; }
    QStringList titles() const;

private:
    QPlainTextEdit* m_text = nullptr;
};

// The name of a report being saved: "报表名称".
class UserReportNameDialog : public QDialog
{
    Q_OBJECT

public:
    UserReportNameDialog(const QString& name, QWidget* parent = nullptr);
    QLineEdit* txtName() const { return m_name; }
    QString name() const;

private:
    QLineEdit* m_name = nullptr;
};

} // namespace wj::ui
