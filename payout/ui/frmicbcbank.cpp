/*
 * Lets the user fill in the entries for an ICBC payout file, then saves them and writes the file.
 * IcbcExport owns the entries, the file contents and the write; the dialog shows one label and one
 * text box per entry. load() creates these rows and has to come before confirm(), which runs save,
 * build, file choice and write in turn and stops at the first step that fails or is declined.
 * confirm() does not close the dialog.
 */
#include "payout/ui/frmicbcbank.h"

#include "payout/ui/shownotice.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The window is laid out in twips, as it was designed.
constexpr int kFrameWidth = 7200;
constexpr int kFrameLeft = 120;
constexpr int kFrameTop = 120;
constexpr int kRowTop = 150;
// A row is 300 twips high, so this step leaves a gap of 10 between rows.
constexpr int kRowStep = 310;
constexpr int kRowHeight = 300;
constexpr int kLabelLeft = 100;
constexpr int kButtonWidth = 1100;
constexpr int kButtonHeight = 380;

} // namespace

frmICBCBank::frmICBCBank(IcbcExport logic, QList<IcbcPayee> payees, QDate loginDate, QWidget* parent)
    : QDialog(parent)
    , m_logic(std::move(logic))
    , m_payees(std::move(payees))
    , m_loginDate(loginDate)
{
    setObjectName(u"frmICBCBank"_s);
    setWindowTitle(u"工商银行代发"_s);
    m_frame = new QGroupBox(this);
    m_frame->setObjectName(u"Frame1"_s);
    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_exit = new QPushButton(u"退出"_s, this);
    m_exit->setObjectName(u"cmdExit"_s);
    // Escape rejects the dialog, which is what "退出" does.
    connect(m_ok, &QPushButton::clicked, this, &frmICBCBank::confirm);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    layOut();
}

bool frmICBCBank::load()
{
    shell::CenterForm(this);
    // A second load lays the rows out afresh rather than beside the old ones.
    qDeleteAll(m_frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The boxes were just deleted as children of the frame, so the list would hold dangling
    // pointers. Deleting at once, not later, also matters: layOut() looks the labels up among the
    // frame's children and must not meet old ones.
    m_boxes.clear();
    if (const std::optional<Notice> n = m_logic.load()) {
        layOut();
        showNotice(*n);
        return false;
    }
    int number = 0;
    for (const IcbcExport::Entry& e : m_logic.entries()) {
        ++number;
        auto* label = new QLabel(e.caption, m_frame);
        label->setObjectName(u"lblBank"_s + QString::number(number));
        auto* box = new QLineEdit(e.text, m_frame);
        box->setObjectName(u"txtBank"_s + QString::number(number));
        // The entry's name travels with its box, so confirm() can write the text back without
        // relying on positions.
        box->setProperty("Tag", e.name);
        // A length of 0 or less means no limit is set; passing 0 to setMaxLength() would allow no
        // text at all.
        if (e.length > 0)
            box->setMaxLength(e.length);
        m_boxes << box;
    }
    layOut();
    return true;
}

// Works in twips and converts at the end, with 15 twips to a pixel at 96 dpi. Each cell is 7200 /
// 2 - 100 = 3500 wide, so a box runs from 3600 to 7100. With three rows the third starts at 150 +
// 2 * 310 = 770, the frame is 150 + 930 + 150 = 1230 high and the buttons start at 1500.
void frmICBCBank::layOut()
{
    const auto x = [this](int twips) { return ui::FlexGrid::twipsToPixels(twips, logicalDpiX()); };
    const auto y = [this](int twips) { return ui::FlexGrid::twipsToPixels(twips, logicalDpiY()); };
    const int cellWidth = kFrameWidth / 2 - kLabelLeft;
    // labels[i] belongs to m_boxes[i] because findChildren() returns the children in creation
    // order and load() creates one label per box.
    const QList<QLabel*> labels = m_frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < m_boxes.size(); ++i) {
        const int top = kRowTop + i * kRowStep;
        labels[i]->setGeometry(x(kLabelLeft), y(top), x(cellWidth), y(kRowHeight));
        m_boxes[i]->setGeometry(x(kLabelLeft + cellWidth), y(top), x(cellWidth), y(kRowHeight));
    }
    const int frameHeight = kRowTop + int(m_boxes.size()) * kRowStep + kRowTop;
    m_frame->setGeometry(x(kFrameLeft), y(kFrameTop), x(kFrameWidth), y(frameHeight));
    const int buttonTop = kFrameTop + frameHeight + 150;
    const int right = kFrameLeft + kFrameWidth;
    m_exit->setGeometry(x(right - kButtonWidth), y(buttonTop), x(kButtonWidth), y(kButtonHeight));
    m_ok->setGeometry(x(right - 2 * kButtonWidth - 120), y(buttonTop), x(kButtonWidth), y(kButtonHeight));
    // The design's 600 below the buttons counted the caption and borders.
    shell::resizeTwips(this, right + kFrameLeft, buttonTop + kButtonHeight + 240);
}

void frmICBCBank::confirm()
{
    for (const QLineEdit* box : std::as_const(m_boxes))
        m_logic.setEntryText(box->property("Tag").toString(), box->text());
    if (const std::optional<Notice> n = m_logic.saveEntries()) {
        showNotice(*n);
        return;
    }
    // Tested after the save, so the entries are kept even when there is nobody to pay.
    if (m_payees.isEmpty())
        return;
    const IcbcExport::Built built = m_logic.build(m_payees, m_loginDate);
    if (built.notice) {
        showNotice(*built.notice);
        return;
    }
    const IcbcExport::SaveDialog d = m_logic.saveDialog();
    const QString path =
        MessageService::current().saveFileName(u"数据输出"_s, d.folder + u'/' + d.name, d.filter);
    // An empty path means the file choice was cancelled; the saved entries stay saved.
    if (path.isEmpty())
        return;
    if (const std::optional<Notice> n = m_logic.write(path, built.bytes))
        showNotice(*n);
}

} // namespace wj::payout
