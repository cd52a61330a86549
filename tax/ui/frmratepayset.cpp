/*
 * Edits the report's month range, threshold and two amount columns, and rebuilds the report once
 * they are saved. The constructor builds the widgets, fills them from m_logic->load and only then
 * connects the checks. The two visible combos show captions, while two hidden ones hold the keys
 * at the same indexes, and cmdOk_Click passes the hidden indexes to save. The text boxes are
 * checked at each keystroke and fall back to a default when refused. Only an empty answer from
 * save leads on to Sds_Calc and closes the dialog.
 */
#include "tax/ui/frmratepayset.h"

#include "platform/ui/messageservice.h"
#include "tax/ui/frmratepaying.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

frmRatePaySet::frmRatePaySet(frmRatePaying& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_logic(std::make_unique<RatePaySettings>(report.store(), report.env().items))
{
    setObjectName(u"frmRatePaySet"_s);
    setWindowTitle(u"设置"_s);
    setModal(true);

    // The box starts as a child of the dialog; adding it to a group's layout moves it into that
    // group.
    const auto box = [this](const QString& name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignCenter);
        e->setMaximumWidth(60);
        return e;
    };
    auto* months = new QGroupBox(u"汇总月份选择"_s, this);
    months->setObjectName(u"Frame1"_s);
    m_begin = box(u"txtBegin"_s, u"1"_s);
    m_end = box(u"txtEnd"_s, u"12"_s);
    auto* monthLine = new QHBoxLayout(months);
    monthLine->addWidget(m_begin);
    monthLine->addWidget(new QLabel(u"月------"_s, months));
    monthLine->addWidget(m_end);
    monthLine->addWidget(new QLabel(u"月"_s, months));
    monthLine->addStretch(1);

    auto* items = new QGroupBox(u"工资项目设置"_s, this);
    items->setObjectName(u"Frame2"_s);
    const auto combo = [this](const QString& name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        return c;
    };
    m_combo1 = combo(u"Combo1"_s);
    m_combo2 = combo(u"Combo2"_s);
    m_combo3 = combo(u"Combo3"_s);
    m_combo4 = combo(u"Combo4"_s);
    // These two are in no layout and must stay hidden, or they would appear on top of the other
    // widgets.
    m_combo3->hide();
    m_combo4->hide();
    m_max = box(u"txtMax"_s, u"12"_s);
    auto* grid = new QGridLayout(items);
    grid->addWidget(new QLabel(u"应纳税所得额："_s, items), 0, 0);
    grid->addWidget(m_combo1, 0, 1);
    grid->addWidget(new QLabel(u">="_s, items), 0, 2);
    grid->addWidget(m_max, 0, 3);
    grid->addWidget(new QLabel(u"万"_s, items), 0, 4);
    grid->addWidget(new QLabel(u"税额："_s, items), 1, 0);
    grid->addWidget(m_combo2, 1, 1);
    grid->setColumnStretch(1, 1);

    auto* ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"cmdOk"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    connect(ok, &QPushButton::clicked, this, &frmRatePaySet::cmdOk_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(months);
    layout->addWidget(items);
    layout->addLayout(buttons);

    const RatePaySettings::Shown shown = m_logic->load();
    m_combo1->addItems(shown.captions);
    m_combo2->addItems(shown.captions);
    m_combo3->addItems(shown.keys);
    m_combo4->addItems(shown.keys);
    // One index serves a caption list and its key list, so captions and keys must come in the same
    // order.
    m_combo1->setCurrentIndex(shown.one);
    m_combo3->setCurrentIndex(shown.one);
    m_combo2->setCurrentIndex(shown.two);
    m_combo4->setCurrentIndex(shown.two);
    m_begin->setText(shown.begin);
    m_end->setText(shown.end);
    m_max->setText(shown.max);
    // textEdited fires for typing only, so neither the setText calls above nor a reset inside the
    // handler starts another check.
    connect(m_begin, &QLineEdit::textEdited, this, [this] { monthEdited(m_begin, u"1"_s); });
    connect(m_end, &QLineEdit::textEdited, this, [this] { monthEdited(m_end, u"12"_s); });
    connect(m_max, &QLineEdit::textEdited, this, &frmRatePaySet::maxEdited);
    // The hidden lists follow the shown ones once loading is done.
    connect(m_combo1, &QComboBox::currentIndexChanged, this, [this](int i) {
        // currentIndexChanged also fires for changes made by code, unlike textEdited.
        if (m_loaded)
            m_combo3->setCurrentIndex(i);
    });
    connect(m_combo2, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_loaded)
            m_combo4->setCurrentIndex(i);
    });
    m_loaded = true;
    resize(420, sizeHint().height());
}

frmRatePaySet::~frmRatePaySet() = default;

void frmRatePaySet::monthEdited(QLineEdit* box, const QString& fallback)
{
    QString message;
    // valid may refuse a text without giving a message; the box is then reset silently. The
    // fallback replaces the whole text, not just the last character typed.
    if (RatePaySettings::valid(box->text(), &message))
        return;
    if (!message.isEmpty())
        MessageService::current().inform(message);
    box->setText(fallback);
}

void frmRatePaySet::maxEdited()
{
    // An empty message means the threshold is accepted; otherwise the box goes back to 12 after
    // the message.
    if (const QString message = RatePaySettings::checkMax(m_max->text()); !message.isEmpty()) {
        MessageService::current().inform(message);
        m_max->setText(u"12"_s);
    }
}

void frmRatePaySet::cmdOk_Click()
{
    const QString refusal = m_logic->save(m_begin->text(), m_end->text(), m_max->text(),
                                          m_combo3->currentIndex(), m_combo4->currentIndex());
    // save answers with a text, and comparing it picks the kind of message: information, warning
    // or, for any other text, error. In all three cases the dialog stays open with the input
    // intact.
    if (refusal == kSameAmountsText) {
        MessageService::current().inform(refusal);
        return;
    }
    if (refusal == kUnknownSettingText) {
        MessageService::current().warn(refusal, kDeclarationTitle);
        return;
    }
    if (!refusal.isEmpty()) {
        MessageService::current().error(refusal);
        return;
    }
    // The rebuild has to follow the save, since Sds_Calc works from what is stored.
    m_report.Sds_Calc();
    accept();
}

} // namespace wj::tax
