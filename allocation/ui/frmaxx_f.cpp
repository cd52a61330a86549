/*
 * Lets the operator move payroll items between the available list and the chosen list of one side,
 * plus or minus, of a fund type. The choice object holds the state and the two lists are only
 * pictures of it: a button changes the choice, then refill() redraws both lists from it. The
 * buttons pass row numbers, so the lists must keep the order in which the choice returns its
 * items. The confirm button closes the dialog only when the choice reports no clash between the
 * two sides.
 */
#include "allocation/ui/frmaxx_f.h"

#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

constexpr int IdRole = Qt::UserRole;

} // namespace

frmaXX_f::frmaXX_f(FundComposition& composition, int typeId, bool plus,
                   const QList<AllocationItem>& numberItems, QWidget* parent)
    : QDialog(parent)
    , m_choice(composition, typeId, plus, numberItems)
{
    setObjectName(u"frmaXX_f"_s);
    setWindowTitle(u"选择项目"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_heading = new QLabel(m_choice.heading(), this);
    m_heading->setObjectName(u"Label1"_s);
    const auto list = [this](const QString& name) {
        auto* l = new QListWidget(this);
        l->setObjectName(name);
        l->setFixedSize(160, 220);
        return l;
    };
    m_left = list(u"List1"_s);
    m_right = list(u"List2"_s);
    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_one = button(u"cmdRight"_s, u">"_s);
    m_back = button(u"cmdLeft"_s, u"<"_s);
    m_all = button(u"cmdAllRight"_s, u">>"_s);
    m_allBack = button(u"cmdAllLeft"_s, u"<<"_s);
    m_ok = button(u"cmdOK"_s, u"确认"_s);
    m_ok->setDefault(true);
    m_cancel = button(u"cmdCancel"_s, u"取消"_s);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(u"工资项目："_s, this), 0, 0);
    lists->addWidget(new QLabel(u"已选项目："_s, this), 0, 2);
    lists->addWidget(m_left, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton* b : {m_one, m_back, m_all, m_allBack})
        moves->addWidget(b);
    moves->addStretch(1);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(m_right, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
    shell::CenterForm(this);

    // With no current row currentRow() is -1, which goes to choose() as it is. The lists are
    // redrawn only when choose() returns true, so a press that moves nothing keeps the selection.
    connect(m_one, &QPushButton::clicked, this, [this] {
        if (m_choice.choose(m_left->currentRow()))
            refill(m_left);
    });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_choice.unchoose(m_right->currentRow()))
            refill(m_right);
    });
    // After a move of everything the receiving list gets the selection.
    connect(m_all, &QPushButton::clicked, this, [this] {
        m_choice.chooseAll();
        refill(m_right);
    });
    connect(m_allBack, &QPushButton::clicked, this, [this] {
        m_choice.unchooseAll();
        refill(m_left);
    });
    connect(m_ok, &QPushButton::clicked, this, &frmaXX_f::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The left list starts selected; when nothing is available the right one does, so that a first
    // row is current wherever there is one.
    refill(m_choice.available().isEmpty() ? m_right : m_left);
}

void showItems(QListWidget* list, const QList<AllocationItem>& items)
{
    // Each entry is appended by its constructor, so row i shows items[i] after the clear. The move
    // buttons rely on this match; sorting the widget would make them move the wrong item.
    list->clear();
    for (const AllocationItem& i : items) {
        auto* entry = new QListWidgetItem(i.name, list);
        entry->setData(IdRole, i.id);
    }
}

void frmaXX_f::refill(QListWidget* select)
{
    showItems(m_left, m_choice.available());
    showItems(m_right, m_choice.chosen());
    // The clear in showItems() drops the current row of both lists and only this one gets a new
    // one. The count guards against an empty list, which has no row 0.
    if (select->count() > 0)
        select->setCurrentRow(0);
}

void frmaXX_f::cmdOK_Click()
{
    // confirm() returns true for a clash, not for success. The dialog then stays open with both
    // lists as they are, so the operator can take the repeated item out.
    if (m_choice.confirm()) {
        MessageService::current().message(u"加项、减项不能重复。 "_s, MessageService::Icon::Information,
                                          u"工资分摊"_s);
        return;
    }
    accept();
}

} // namespace wj::allocation
