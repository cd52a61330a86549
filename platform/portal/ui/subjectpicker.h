#pragma once

#include "platform/portal/portalservices.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::portal {

// What the subject reference answers: whether a subject was chosen, and its code.
struct SubjectRef
{
    bool Chosen = false;
    QString Result;
};

// The portal's subject reference: the chart of accounts as a tree by grade, a
// search by code, name or mnemonic, 确定 and 取消. It opens on the subject of
// the start value, when there is one.
class SubjectPickerDialog : public QDialog
{
    Q_OBJECT

public:
    SubjectPickerDialog(QList<PortalSubject> subjects, const QString& start, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QLineEdit* search() const { return m_search; }
    // The code of the current node; empty when none is current.
    QString currentCode() const;
    // Makes the subject of that code current; false when the tree has none.
    bool select(const QString& code);
    // Shows the subjects whose code begins with the text or whose name or
    // mnemonic contains it (any letter case), with their parents; the first
    // of them becomes current. An empty text shows every subject.
    void filter(const QString& text);

    const SubjectRef& answer() const { return m_answer; }

    void accept() override;

private:
    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_search = nullptr;
    QList<QTreeWidgetItem*> m_items;
    SubjectRef m_answer;
};

// The subject view of the portal: shows the reference over the account's chart
// through the message service, starting from value, and answers the choice.
SubjectRef ShowSubjectRef(PortalServices& services, const QString& value, QWidget* parent = nullptr);

} // namespace wj::portal
