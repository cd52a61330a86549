#pragma once

#include "tax/ratepayexport.h"

#include <QList>
#include <QObject>
#include <QString>

class QTimer;
class QWidget;

namespace wj::ui {
class FlexGrid;
}

namespace wj::tax {

class RatePayLocate;
class frmRatePaying;
struct DeclarationEnv;

// Wires 定位 (button 8) and 申报 (button 9 and its menu) of the declaration
// window to the person locate and the declaration documents.
void wireDeclarationDocuments(DeclarationEnv& env);

// What the export asks and tells, through the message service, the Save dialog
// (which asks before replacing a file) and a fresh frmOpenDir without a start
// folder.
DocPrompts ratePayDocPrompts(QWidget* parent);

// The template beside the program: the module folder and "申报表样式.docx".
QString ratePayTemplatePath(const QString& appPath);

// 申报 of the declaration window: "单个申报" (the button itself, mode 0) writes
// the document of the person whose number was double-clicked (strFocus),
// "批量申报" (1) those of every listed person, with the declaration's options of
// now. Single without a chosen person shows "请双击选择某个要申报的人员记录!"
// and does nothing else.
void declareDocuments(frmRatePaying& window, int mode);
// 定位 of the declaration window: its locate run, made at the first use.
void locateInDeclaration(frmRatePaying& window);

// 定位 of the declaration window over its grid grdSDS (人员编号 in column 2,
// 人员姓名 in column 3, the totals row last): shows frmRatePayFind modally, makes
// the first row found current and, for namesakes, asks by its 2 ms timer
// whether to go on to the next one.
class RatePayLocateRun : public QObject
{
    Q_OBJECT

public:
    // found: the report window's bFound.
    RatePayLocateRun(ui::FlexGrid& grid, bool& found, QObject* parent = nullptr);

    void locate(RatePayLocate& logic, QWidget* dialogParent);
    void TimerFind_Timer();
    QTimer* timer() const { return m_timer; }

    // Left by the dialog; bFound is cleared when the locate ends.
    bool& bFound;
    QList<int> gLocateRows;

private:
    ui::FlexGrid& m_grid;
    QTimer* m_timer = nullptr;
    int m_pos = 0;
};

} // namespace wj::tax
