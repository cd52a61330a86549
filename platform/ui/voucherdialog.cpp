/*
 * Shows accounting vouchers one at a time, a head over a table of lines, and lets an unsaved one
 * be given digests and a sign and then be saved. The service holds the vouchers and the current
 * index; the table model keeps an index of its own. Moving to another voucher therefore sets the
 * service first, then the model, then the head and buttons. Edits go to the service, and what it
 * refuses is reported through the message service.
 */
#include "platform/ui/voucherdialog.h"

#include "platform/ui/messageservice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;
using voucher::VoucherHead;
using voucher::VoucherLine;
using voucher::VoucherService;

namespace {

// Characters a digest and a subject name are given room for.
constexpr int kDigestRoom = 16;
constexpr int kSubjectRoom = 8;

// Zero and missing amounts both give an empty cell, so a line with only a debit shows a blank
// credit. The 合计 line does not use this and prints its zeros.
QString amountText(const std::optional<Decimal>& d)
{
    return d && !d->isZero() ? d->toString(2) : QString();
}

} // namespace

VoucherLinesModel::VoucherLinesModel(VoucherService& service, QObject* parent)
    : QAbstractTableModel(parent)
    , m_service(service)
{
}

void VoucherLinesModel::showVoucher(int index)
{
    // A full reset is needed because another voucher can change the number of columns as well as
    // of rows.
    beginResetModel();
    // An index out of range becomes -1, which the other methods take as no voucher: no rows,
    // nothing foreign, nothing editable.
    m_index = index >= 0 && index < m_service.count() ? index : -1;
    endResetModel();
}

bool VoucherLinesModel::foreign() const
{
    return m_index >= 0 && m_service.head(m_index).foreign;
}

// Must agree with the condition refresh() uses to enable the sign and 保存, or the table and the
// head would disagree on what can be changed.
bool VoucherLinesModel::editable() const
{
    return m_index >= 0 && m_service.mode() == VoucherService::Mode::Make && !m_service.head(m_index).saved;
}

int VoucherLinesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_index < 0)
        return 0;
    // The lines and the 合计 line.
    return m_service.head(m_index).lines + 1;
}

int VoucherLinesModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A voucher that is not foreign stops after the person column, leaving out the foreign amount
    // and the rate, the last two titles in headerData().
    return foreign() ? Rate + 1 : Person + 1;
}

QVariant VoucherLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || m_index < 0)
        return {};
    const VoucherHead& head = m_service.head(m_index);
    // With 3 lines, rows 0 to 2 are lines and row 3 is the 合计 row. That row has no entry in
    // lines(), so it must be answered before the at() below.
    const bool total = index.row() == head.lines;
    const bool amount = index.column() == Debit || index.column() == Credit || index.column() == ForeignAmount ||
                        index.column() == Rate;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(amount ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // Display and edit share one text, so an editor opens with the digest already in the cell.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (total) {
        switch (index.column()) {
        case Digest:
            return u"合计"_s;
        case Debit:
            return head.debit.toString(2);
        case Credit:
            return head.credit.toString(2);
        default:
            return {};
        }
    }
    const VoucherLine& line = const_cast<VoucherService&>(m_service).lines(m_index).at(index.row());
    switch (index.column()) {
    case Digest:
        return line.digest;
    case Code:
        return line.code;
    case CodeName:
        return line.codeName;
    case Debit:
        return amountText(line.debit);
    case Credit:
        return amountText(line.credit);
    case Department:
        // A line not kept by department shows nothing here even if a department is set; otherwise
        // the name is shown, or the department value when the name is empty.
        if (!line.byDepartment)
            return QString();
        return line.departmentName.isEmpty() ? line.department : line.departmentName;
    case Person:
        return line.person;
    case ForeignAmount:
        return line.foreignAmount ? line.foreignAmount->toString(2) : QString();
    case Rate:
        // Up to ten significant digits without trailing zeros: 7.10 shows as 7.1.
        return line.rate ? QString::number(*line.rate, 'g', 10) : QString();
    default:
        return {};
    }
}

QVariant VoucherLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles are picked by section number, so their order must follow the model's column
    // values.
    static const QStringList titles = {u"摘要"_s,     u"科目编码"_s, u"科目名称"_s, u"借方金额"_s, u"贷方金额"_s,
                                       u"部门"_s,     u"个人"_s,     u"外币金额"_s, u"汇率"_s};
    return section >= 0 && section < titles.size() ? titles[section] : QVariant();
}

Qt::ItemFlags VoucherLinesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only digests can be edited; the row limit keeps the digest cell of the 合计 row, which holds
    // its label, out of it.
    if (index.isValid() && index.column() == Digest && index.row() < rowCount() - 1 && editable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool VoucherLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The service finds a line by its inid, not by its row, so the row is translated first.
    const int inid = m_service.lines(m_index).at(index.row()).inid;
    const Status set = m_service.setDigest(m_index, inid, value.toString());
    if (!set.ok()) {
        MessageService::current().error(set.error().text());
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

VoucherDialog::VoucherDialog(VoucherService& service, QWidget* parent)
    : QDialog(parent)
    , m_service(service)
    , m_model(service)
{
    const bool view = service.mode() == VoucherService::Mode::View;
    setWindowTitle(view ? u"查询凭证"_s : u"填制凭证"_s);

    auto* heading = new QLabel(u"记账凭证"_s, this);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);

    m_sign = new QComboBox(this);
    for (const voucher::VoucherSign& s : service.signs().valueOr())
        m_sign->addItem(s.sign, s.sign);
    m_number = new QLabel(this);
    // Room for the number once saved, so that the head does not move.
    m_number->setMinimumWidth(m_number->fontMetrics().horizontalAdvance(u"记-000000"_s));
    m_date = new QLabel(this);
    m_position = new QLabel(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(u"凭证字"_s, this));
    head->addWidget(m_sign);
    head->addSpacing(12);
    head->addWidget(new QLabel(u"凭证号"_s, this));
    head->addWidget(m_number);
    head->addStretch();
    head->addWidget(new QLabel(u"制单日期"_s, this));
    head->addWidget(m_date);
    head->addStretch();
    head->addWidget(m_position);

    m_table = new QTableView(this);
    m_table->setModel(&m_model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_save = new QPushButton(u"保存"_s, this);
    m_previous = new QPushButton(u"上张"_s, this);
    m_next = new QPushButton(u"下张"_s, this);
    m_exit = new QPushButton(u"退出"_s, this);
    // Hidden rather than left out, because refresh() enables or disables the button in both modes.
    m_save->setVisible(!view);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_save, m_previous, m_next, m_exit})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(head);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(900, 420);

    connect(m_save, &QPushButton::clicked, this, [this] { saveCurrent(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showVoucher(m_service.current() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showVoucher(m_service.current() + 1); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    // Connected after the signs are filled in, since adding the first item already changes the
    // combo's index and would call changeSign().
    connect(m_sign, &QComboBox::currentIndexChanged, this, &VoucherDialog::changeSign);

    showVoucher(service.current() < 0 ? 0 : service.current());
}

void VoucherDialog::showVoucher(int index)
{
    // A refused index leaves the display as it was. With no vouchers at all the code goes on, so
    // that the table is emptied and the buttons are disabled.
    if (m_service.count() > 0 && !m_service.setCurrent(index))
        return;
    m_model.showVoucher(m_service.current());
    refresh();
    m_table->resizeColumnsToContents();
    // A digest and a subject's name are read, not guessed at: their columns
    // keep room for a department-person-type digest and a full subject name
    // however short the first lines are.
    const int ideograph = m_table->fontMetrics().horizontalAdvance(QString(1, QChar(0x4E2D)));
    // Widths are only ever raised: with an ideograph 14 pixels wide the digest gets at least 14 *
    // 16 + 12 = 236, and a wider column stays as it is.
    for (const auto& [column, characters] : {std::pair{VoucherLinesModel::Digest, kDigestRoom},
                                             std::pair{VoucherLinesModel::CodeName, kSubjectRoom}})
        m_table->setColumnWidth(column, std::max(m_table->columnWidth(column), ideograph * characters + 12));
}

void VoucherDialog::refresh()
{
    const int i = m_service.current();
    const bool any = i >= 0;
    const VoucherHead* head = any ? &m_service.head(i) : nullptr;
    const bool open = any && m_service.mode() == VoucherService::Mode::Make && !head->saved;
    // Filling the combo emits the same signal as the operator's choice; the flag keeps
    // changeSign() from writing the sign back to the service.
    m_filling = true;
    if (any) {
        int at = m_sign->findData(head->sign);
        // A sign absent from the list is added, so the voucher still shows its own. An empty sign
        // leaves -1, which clears the selection.
        if (at < 0 && !head->sign.isEmpty()) {
            m_sign->addItem(head->sign, head->sign);
            at = m_sign->count() - 1;
        }
        m_sign->setCurrentIndex(at);
    }
    m_filling = false;
    m_sign->setEnabled(open);
    // Sign 记 with number 12 shows as 记-12; the field stays empty until there is a number.
    m_number->setText(any && head->number ? head->sign + u'-' + QString::number(*head->number) : QString());
    m_date->setText(any ? head->date.toString(u"yyyy-MM-dd"_s) : QString());
    m_position->setText(any ? u"第 %1 张，共 %2 张"_s.arg(i + 1).arg(m_service.count()) : QString());
    m_save->setEnabled(open);
    m_previous->setEnabled(any && i > 0);
    m_next->setEnabled(any && i + 1 < m_service.count());
}

void VoucherDialog::changeSign(int row)
{
    if (m_filling || row < 0 || m_service.current() < 0)
        return;
    const Status set = m_service.setSign(m_service.current(), m_sign->itemData(row).toString());
    if (!set.ok())
        MessageService::current().error(set.error().text());
    // Runs after a refusal too, putting the combo back to the sign the service holds.
    refresh();
}

bool VoucherDialog::saveCurrent()
{
    const int i = m_service.current();
    if (i < 0)
        return false;
    // A digest still being typed is committed by the editor losing focus to 保存.
    const VoucherService::SaveOutcome out = m_service.save(i);
    // Done before any message, so the head and buttons already show the outcome while the message
    // is up.
    refresh();
    if (out.result != VoucherService::Saved::Done) {
        MessageService::current().error(out.message(),
                                        out.result == VoucherService::Saved::Refused ? out.title : u"填制凭证"_s);
        return false;
    }
    // Resets the model so the table reads the lines, and whether they can still be edited, afresh.
    m_model.showVoucher(i);
    return true;
}

bool VoucherDialog::view(VoucherService& service, bool mayView, const QString& system, int period,
                         const QString& business, const QString& link, QWidget* parent)
{
    // The service must be opened before the dialog is built, because the constructor reads its
    // mode and current voucher. True means the dialog was shown, however it was closed.
    const Status opened = service.openView(mayView, system, period, business, link);
    if (!opened.ok()) {
        MessageService::current().warn(opened.error().text());
        return false;
    }
    VoucherDialog dialog(service, parent);
    MessageService::current().exec(dialog);
    return true;
}

} // namespace wj::ui
