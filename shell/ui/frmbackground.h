#pragma once

#include "shell/desktop.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QLabel;
class QFrame;
class QTimer;

namespace wj::shell {

// "桌面": the suite's pictures behind every child window and a column of
// first-level function labels; a label runs a command of the main window or
// slides out a panel of second-level labels that run commands.
class frmBackground : public QWidget
{
    Q_OBJECT

public:
    // Whether a menu item is enabled now, and the main window's handler of it.
    using EnabledCheck = std::function<bool(const QString& menuName)>;
    using CommandRunner = std::function<void(const QString& menuName)>;

    frmBackground(const QString& resFolder, EnabledCheck enabled, CommandRunner run, QWidget* parent = nullptr);

    static QColor highlightColor() { return QColor(149, 169, 157); }
    static QColor hoverColor() { return QColor(0, 255, 255); }

    // The resize handling, also for the main window to call.
    void Form_Resize();

    // The labels' events.
    void lblFirstFunction_Click(int index);
    void lblSecondFunction2_Click(int index);
    void hoverFirst(int index);
    void hoverSecond(int index);
    // The mouse over the window or its pictures.
    void hoverNone();

    // The slide runs on a timer so that the window repaints; this ends it at once.
    void finishSlide();
    bool sliding() const { return !m_slide.isEmpty(); }

    int selected() const { return m_selected; }
    int hovered() const { return m_hover; }
    bool panelOpen() const { return m_panelOpen; }
    int panelOwner() const { return m_owner; }
    QLabel* firstLabel(int index) const { return m_first.value(index); }
    QLabel* secondLabel(int index) const { return m_second.value(index); }
    QWidget* panel() const { return m_panel; }
    // Twips of the window's own coordinates.
    int toTwipsY(int pixels) const;
    int toPixelsY(int twips) const;
    int toPixelsX(int twips) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPictures(const QString& resFolder);
    void ArrangeFunctions();
    void ShowSubFunctions(int owner);
    void select(int index);
    void deselect(int index);
    void paintFirst(int index);
    void placePanel(int index);
    void startSlide(bool opening);
    void slideStep();
    void setPanelWidth(int widthTwips, bool pictureRight);
    void runIfEnabled(const QString& menuName);
    int pictureWidthTwips() const;
    int pictureHeightTwips() const;

    EnabledCheck m_enabled;
    CommandRunner m_run;

    QPixmap m_center;
    QLabel* m_top = nullptr;
    QLabel* m_column = nullptr;
    QList<QLabel*> m_first;
    QList<QLabel*> m_arrows; // by first-level index; null where there is none
    QList<QFrame*> m_lines;  // linMain(1..8) at 0..7
    QWidget* m_panel = nullptr;
    QLabel* m_panelPicture = nullptr;
    QList<QLabel*> m_second;
    QPixmap m_arrowNormal;
    QPixmap m_arrowSelected;
    QTimer* m_slideTimer = nullptr;

    int m_selected = -1;
    int m_hover = -1;
    bool m_panelOpen = false;
    int m_owner = -1;
    int m_subCount = 0;
    int m_gap = 0;
    int m_rowHeight = 0;
    // Remaining panel widths of a running slide, and whether it ends hidden.
    QList<int> m_slide;
    bool m_slideShuts = false;
};

} // namespace wj::shell
