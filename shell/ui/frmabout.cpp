/*
 * Builds the about dialog and the system information dialog it opens. Both are put together wholly
 * in their constructors: widgets first, then nested layouts, then the size, and centring last
 * because it depends on the size. The about dialog holds a source function rather than the data,
 * and asks it when the button is pressed. Object names are set on the widgets so that they can be
 * found from outside.
 */
#include "shell/ui/frmabout.h"

#include "platform/portal/product.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

QFrame* separator(QWidget* parent, const QString& name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Wrapping is on for each label, so the long legal notice adds to the height of the dialog and not
// to its width.
QLabel* label(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The source may be empty; it is only kept here, and StartSysInfo checks it before calling.
frmAbout::frmAbout(const QString& backend, SystemInfoSource source, QWidget* parent)
    : QDialog(parent), m_source(std::move(source))
{
    setObjectName(u"frmAbout"_s);
    // A fixed dialog: no minimise, no maximise, no entry of its own in the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(portal::productTitle());

    auto* picture = new QLabel(this);
    picture->setObjectName(u"Picture1"_s);
    picture->setPixmap(moduleIcon().pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    QLabel* product = label(this, u"Label1"_s, portal::productTitle() + u"-工资"_s);
    QFont big = product->font();
    // The product line is scaled from the label's own font, so it follows the system setting: 10
    // points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    product->setFont(big);
    // The platform and the database this run really uses.
    QLabel* platform = label(this, u"Label2"_s, u"For "_s + QSysInfo::prettyProductName());
    QLabel* database = label(this, u"Label6"_s, backend);
    QLabel* rights = label(this, u"lblRights"_s, u"版权所有 (C) 衡川软件。保留所有权利。"_s);
    QLabel* notice = label(this, u"lblDisclaimer"_s,
                           u"警告：本计算机程序受著作权法和国际条约保护。未经授权擅自复制或传播本程序的全部或部分，"
                           "将受到民事和刑事制裁，并将在法律许可的范围内受到最大程度的起诉。"_s);

    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* sysInfo = new QPushButton(u"系统信息(&S)..."_s, this);
    sysInfo->setObjectName(u"cmdSysInfo"_s);
    // Push buttons in a dialog are auto-default unless told otherwise. Without this, Enter would
    // open the system information whenever this button had the focus, instead of pressing OK.
    sysInfo->setAutoDefault(false);
    connect(sysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    // The inner layouts are created without a parent and are owned by the layout they are added
    // to. The widgets already belong to the dialog.
    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addWidget(platform);
    text->addWidget(database);
    text->addWidget(separator(this, u"Line1"_s));
    text->addWidget(rights);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(sysInfo);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(notice, 1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(separator(this, u"Line2"_s));
    layout->addLayout(bottom);
    resizeTwips(this, 7000, 3600);
    // The twips size is a lower bound: where the text needs more room, the size hint wins. The
    // layout must be complete by now, or the hint would miss part of the contents, and the size is
    // final from here on.
    setFixedSize(size().expandedTo(sizeHint()));
    CenterForm(this);
}

void frmAbout::StartSysInfo()
{
    // The source is asked anew at each press, so the lines are current. An unset source is treated
    // like one that found nothing, and both lead to the warning.
    const QList<SystemInfoLine> lines = m_source ? m_source() : QList<SystemInfoLine>{};
    if (lines.isEmpty()) {
        ui::MessageService::current().message(u"工资管理检测不到本机的系统信息！"_s, ui::MessageService::Icon::Warning,
                                              ui::MessageService::defaultTitle());
        return;
    }
    // The dialog lives on the stack and ends with this function, so nothing may keep a pointer to
    // it after exec returns.
    frmSysInfo info(lines, this);
    ui::MessageService::current().exec(info);
}

// Lays out one row for each line in the order given. The values are copied into labels, so the
// list is not needed after construction.
frmSysInfo::frmSysInfo(const QList<SystemInfoLine>& lines, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmSysInfo"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(u"系统信息"_s);
    auto* form = new QFormLayout;
    int n = 0;
    for (const SystemInfoLine& line : lines) {
        auto* value = new QLabel(line.value, this);
        // The names count from zero in list order: lblValue0, lblValue1 and so on.
        value->setObjectName(u"lblValue%1"_s.arg(n++));
        // Lets the user select a value with the mouse and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        form->addRow(line.caption + u"："_s, value);
    }
    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Only the width has a minimum: a hint of 300 by 200 becomes 420 by 200. Unlike the about
    // dialog, the size is not fixed.
    resize(sizeHint().expandedTo(QSize(420, 0)));
    CenterForm(this);
}

} // namespace wj::shell
