/*
 * Two modal pickers show the same list of reference entries and turn the chosen one into new cell
 * values through bankref. They share one layout function, and the list's row number serves as the
 * index into m_entries. A choice is stored just before the dialog accepts, so choice() stays empty
 * when the operator cancels or selects nothing.
 */
#include "payout/ui/frmrefsj_q.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The twins' common face; returns the list. ok is the default button when asked.
QListWidget* buildPicker(QDialog* d, const QList<RefEntry>& entries, QPushButton*& ok, QPushButton*& cancel)
{
    d->setWindowTitle(u"数据内容参照"_s);
    auto* main = new QVBoxLayout(d);
    main->addWidget(new QLabel(u"参照内容："_s, d));
    auto* list = new QListWidget(d);
    list->setObjectName(u"LstCZ1"_s);
    // Items go in unsorted and one per entry, which is what lets confirm() use the row as an
    // index.
    for (const RefEntry& e : entries)
        list->addItem(e.caption);
    main->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(u"确 认"_s, d);
    ok->setObjectName(u"cmdOK"_s);
    // Buttons in a dialog are auto-default, so Enter could press one; with this off, Enter
    // confirms only where the caller sets a default button.
    ok->setAutoDefault(false);
    cancel = new QPushButton(u"取 消"_s, d);
    cancel->setObjectName(u"cmdCancel"_s);
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    d->resize(260, 320);
    return list;
}

} // namespace

frmrefsj_q::frmrefsj_q(QList<RefEntry> entries, bankref::DetailContext context, QString currentType,
                       QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries)), m_context(std::move(context)),
      m_currentType(std::move(currentType))
{
    setObjectName(u"frmrefsj_q"_s);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    m_list = buildPicker(this, m_entries, ok, cancel);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    shell::CenterForm(this);
}

// Returns whether the dialog has closed, not whether something was chosen.
bool frmrefsj_q::confirm()
{
    const int row = m_list->currentRow();
    // With nothing selected currentRow() is -1; this counts as a cancel.
    if (row < 0 || row >= m_entries.size()) {
        reject();
        return true;
    }
    const std::optional<DetailPick> pick = bankref::detailPick(m_entries[row], m_context);
    // No pick could be made from this entry, so the operator is told and may choose another.
    if (!pick) {
        MessageService::current().message(bankref::idCardMissing(), MessageService::Icon::None);
        return false;
    }
    // Asks only when the pick would change the row's data type; any answer but Yes leaves the list
    // open.
    if (m_currentType != pick->type &&
        MessageService::current().message(bankref::convertQuestion(), MessageService::Icon::Question,
                                          u"银行代发"_s, MessageService::Buttons::YesNo) !=
            MessageService::Answer::Yes)
        return false;
    m_choice = pick;
    accept();
    return true;
}

frmrefsj_qt::frmrefsj_qt(QList<RefEntry> entries, QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries))
{
    setObjectName(u"frmrefsj_qt"_s);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    m_list = buildPicker(this, m_entries, ok, cancel);
    // Overrides the auto-default setting made in buildPicker(), so here Enter confirms.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    shell::CenterForm(this);
}

// There is nothing to ask in this picker, so it closes either way: accepted with a pick, or
// rejected with choice() still empty.
void frmrefsj_qt::confirm()
{
    const int row = m_list->currentRow();
    if (row >= 0 && row < m_entries.size()) {
        m_choice = bankref::linePick(m_entries[row]);
        accept();
        return;
    }
    reject();
}

} // namespace wj::payout
