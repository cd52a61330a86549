#pragma once

#include "personnel/psncopy.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wj::personnel {

// "人员信息复制": asks what to do with a copied person whose number the open
// category has already. Closing it by its close box stops the copy.
class frmpsncopyFM : public QDialog
{
    Q_OBJECT

public:
    explicit frmpsncopyFM(const CopyQuestion& question, QWidget* parent = nullptr);

    personnel::CopyFormat CopyFormat = personnel::CopyFormat::Cancel;

    QPushButton* button(personnel::CopyFormat format) const;

private:
    void answer(personnel::CopyFormat format);

    std::array<QPushButton*, 4> m_buttons{};
};

// "人员表结构复制": persons of another category with their business-month rows,
// chosen by up to four condition rows, copied into the open category.
class frmpsncopy : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        PsnCopyStore* store = nullptr;
        QString category; // the open one
        int month = 0;    // giMonth
        int accYear = 0;  // giAccYear
        shell::AuthList openDepts = shell::AuthList::all();
        // The operator's departments in another category.
        std::function<shell::AuthList(const QString& category)> rightsOf;
        // Shows the question window; tests answer without one.
        std::function<personnel::CopyFormat(const CopyQuestion&)> ask;
    };

    explicit frmpsncopy(Services services, QWidget* parent = nullptr);

    // Reads the lists; false when the database failed (the reason was shown).
    bool load();

    personnel::CopyFormat CopyFormat = personnel::CopyFormat::Confirm;

    void initquery();
    void addfirstcmb(const QString& caption, int kind, int extraNo);
    void addtype2(const QString& text);
    void addidx0cmb(const QString& text);
    void addidx1cmb(const QString& text);
    CopyCondition returnsql() const;

    QComboBox* Combo1() const { return m_combo1; }
    QComboBox* Combo2(int row) const { return m_rows[row - 1].field; }
    QLineEdit* Text3(int row) const { return m_rows[row - 1].op; }
    QLineEdit* Text4(int row) const { return m_rows[row - 1].value; }
    QPushButton* connector(int row) const { return m_rows[row - 1].connector; }
    QComboBox* deptList() const { return m_deptList; }
    QComboBox* gradeList() const { return m_gradeList; }
    QCheckBox* Check1() const { return m_check; }

    // A choice in the source list, a field list, the operator list or a value list, as the user makes it.
    void chooseSource(int index);
    void chooseField(int row, int index);
    void chooseOperator(int row, const QString& op);
    void activateValue(int row);
    void chooseValue(int row, int index);
    void toggleConnector(int row);
    void cmdOK_Click();

private:
    struct Row
    {
        QPushButton* connector = nullptr;
        QComboBox* field = nullptr;
        QLineEdit* op = nullptr;
        QLineEdit* value = nullptr;
        int choice = -1; // the remembered entry of the value list
    };
    bool eventFilter(QObject* watched, QEvent* event) override;
    int rowOf(QObject* widget) const;

    Services m_s;
    QList<CopyField> m_fields;
    QHash<QString, QString> m_deptCodes;
    QHash<QString, int> m_gradeIds;
    QComboBox* m_combo1 = nullptr;
    std::array<Row, 4> m_rows{};
    QComboBox* m_deptList = nullptr;
    QComboBox* m_gradeList = nullptr;
    QCheckBox* m_check = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_valueRow = 0; // the row a shown value list serves
};

} // namespace wj::personnel
