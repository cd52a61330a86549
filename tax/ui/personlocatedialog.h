#pragma once

#include "tax/withholdingreport.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QRadioButton;
class QTimer;

namespace wj::ui {
class FlexGrid;
}

namespace wj::tax {

// The report window's side of a locate, in grid column col: showLocated makes
// the first row found current and, with namesakes, starts the window's timer;
// each tick (stepLocated) asks "有其他姓名相同的人员，是否继续查找？" and moves
// on while rows remain. pos is the row shown, kept by the window.
void showLocated(ui::FlexGrid& grid, const QList<int>& rows, int col, int& pos, QTimer& timer);
void stepLocated(ui::FlexGrid& grid, const QList<int>& rows, int col, int& pos, QTimer& timer);

// "人员定位": the person-locate dialog of the tax reports. It finds persons by
// number or by name through its searches and leaves the grid rows found in the
// report window's bFound and gLocateRows.
class PersonLocateDialog : public QDialog
{
    Q_OBJECT

public:
    struct Searches
    {
        std::function<LocateOutcome(const QString& number)> byNumber;
        std::function<LocateOutcome(const QString& name)> byName;
    };
    // How the number box limits its text while typing: 10 bytes, or (the
    // declaration's) 10 characters, cut to 10 bytes only on leaving the box.
    enum class NumberLimit
    {
        Bytes,
        Characters
    };

    PersonLocateDialog(const QString& name, Searches searches, bool& found, QList<int>& rows, NumberLimit limit,
                       QWidget* parent);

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
    // Drops refused characters and, with cut, cuts the text to the box's byte limit.
    void clean(QLineEdit* box, bool cut);
    bool typingCountsBytes(QLineEdit* box) const { return box == m_name || m_limit == NumberLimit::Bytes; }

    Searches m_searches;
    bool& m_found;
    QList<int>& m_rows;
    NumberLimit m_limit;
    QRadioButton* m_byNumber = nullptr;
    QRadioButton* m_byName = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
};

} // namespace wj::tax
