/*
 * Collects the settings for a month's withholding report: optional columns, income text and
 * taxable item. One class serves both the local and the foreign window, with a flag choosing
 * captions, column labels and refused characters. Form_Load fills the fields from
 * TaxMonthLogic::open, and OK hands the entries to TaxMonthLogic::confirm, whose outcome either
 * keeps the dialog open or lets it close. Closing goes through done(), which uses m_confirmed to
 * decide whether the surrounding task ends here.
 */
#include "tax/ui/frmsdmain_f.h"

#include "platform/ui/messageservice.h"
#include "shell/texthelpers.h"
#include "shell/ui/windowhelpers.h"
#include "tax/monthrate.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The limit counts bytes as shell::AnsiLen does, not characters.
constexpr int kArticleBytes = 10;

// These lists are labels for display. The foreign one has 14 entries against 10, adding the
// currency name, the income and tax in foreign currency, and the rate.
const QStringList kLocalColumns = {u"人员编号"_s, u"姓名"_s, u"所得期间"_s, u"所得项目"_s, u"收入额合计"_s,
                                   u"减费用额"_s, u"应纳税所得额"_s, u"税率"_s, u"速算扣除数"_s, u"扣缴所得税额"_s};
const QStringList kForeignColumns = {u"人员编号"_s,     u"姓名"_s,       u"所得期间"_s,     u"所得项目"_s,
                                     u"币名"_s,         u"外币收入额合计"_s, u"汇率"_s,         u"收入额合计"_s,
                                     u"减费用额"_s,     u"应纳税所得额"_s, u"税率"_s,         u"速算扣除数"_s,
                                     u"扣缴所得税额"_s, u"外币扣缴所得税额"_s};

// The space is among the refused characters, as are both kinds of quote and the backslash. The
// foreign window also refuses the full-width comma and full stop.
bool refused(QChar c, bool foreign)
{
    static const QString always = u"|,/\\\"#?*& '"_s;
    return always.contains(c) || (foreign && (c == u'，' || c == u'。'));
}

} // namespace

// Form_Load dereferences env.db and env.params during construction, so both must be set. The three
// callbacks may be empty, as each is tested before its call.
TaxMonthDialog::TaxMonthDialog(TaxMonthEnv env, bool foreign, QWidget* parent)
    : QDialog(parent)
    , m_env(std::move(env))
    , m_foreign(foreign)
{
    setObjectName(foreign ? u"frmSDMainWB_f"_s : u"frmSDMain_f"_s);
    setWindowTitle(foreign ? u"栏目选择——外币"_s : u"栏目选择"_s);

    auto* columns = new QGroupBox(u"栏目"_s, this);
    m_standard = new QListWidget(columns);
    m_standard->setObjectName(u"lstBX"_s);
    m_standard->setSelectionMode(QAbstractItemView::NoSelection);
    m_optional = new QListWidget(columns);
    m_optional->setObjectName(u"lstKX"_s);
    auto* columnLayout = new QHBoxLayout(columns);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(u"标准栏目："_s, columns));
    left->addWidget(m_standard);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(u"可选栏目："_s, columns));
    right->addWidget(m_optional);
    columnLayout->addLayout(left);
    columnLayout->addLayout(right);

    auto* articleFrame = new QGroupBox(u"所得项目"_s, this);
    auto* articleLabel = new QLabel(
        u"     个人所得税申报表中“所得项目”项内容默认是“工资”，若不是此内容，请在下栏中输入："_s, articleFrame);
    articleLabel->setWordWrap(true);
    m_article = new QLineEdit(articleFrame);
    m_article->setObjectName(u"txtSDXM"_s);
    m_article->installEventFilter(this);
    auto* articleLayout = new QVBoxLayout(articleFrame);
    articleLayout->addWidget(articleLabel);
    articleLayout->addWidget(m_article);

    auto* itemFrame = new QGroupBox(u"对应工资项目"_s, this);
    auto* itemLabel = new QLabel(
        u"    个人所得税申报表中“收入额合计”项所对应的工资项目默认是“实发工资”，若不是此项，请从下栏选择："_s,
        itemFrame);
    itemLabel->setWordWrap(true);
    m_item = new QComboBox(itemFrame);
    m_item->setObjectName(u"CboWjXM"_s);
    auto* itemLayout = new QVBoxLayout(itemFrame);
    itemLayout->addWidget(itemLabel);
    itemLayout->addWidget(m_item);

    auto* ok = new QPushButton(u"确认"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(columns, 1);
    layout->addWidget(articleFrame);
    layout->addWidget(itemFrame);
    layout->addLayout(buttons);
    resize(460, 520);

    connect(ok, &QPushButton::clicked, this, &TaxMonthDialog::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &TaxMonthDialog::cmdCancel_Click);
    // Typed and pasted text pass the same filter.
    connect(m_article, &QLineEdit::textEdited, this, [this] {
        // textEdited is not emitted by setText, so the setText inside cleanArticle does not bring
        // control back here.
        if (cleanArticle())
            QApplication::beep();
    });
    // Cleans once more when editing ends, without a beep. This also reaches text that Form_Load
    // put in, which raises no textEdited.
    connect(m_article, &QLineEdit::editingFinished, this, [this] { cleanArticle(); });
    Form_Load();
}

void TaxMonthDialog::Form_Load()
{
    m_standard->addItems(m_foreign ? kForeignColumns : kLocalColumns);
    // The order matters: cmdOK_Click passes on the positions of the ticked items, not their names.
    for (const QString& name : {u"完税证字号"_s, u"纳税日期"_s, u"备注"_s}) {
        auto* item = new QListWidgetItem(name, m_optional);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    TaxMonthStore store(*m_env.db);
    const TaxMonthView view = TaxMonthLogic::open(store, *m_env.db, m_env.context, *m_env.params);
    // m_items and the combo box are filled in the same order, so the box's current index also
    // picks the OfferedItem on OK.
    m_items = view.items;
    for (const OfferedItem& item : m_items)
        m_item->addItem(item.name);
    // With no items the index is -1, and OK then does nothing.
    m_item->setCurrentIndex(m_items.isEmpty() ? -1 : view.current);
    m_article->setText(view.article);
}

// Refused characters go first and the cut comes second, so they use up none of the 10 bytes.
// "ab,c" becomes "abc" and returns false; "abcdefghijkl" is cut to "abcdefghij" and returns true.
bool TaxMonthDialog::cleanArticle()
{
    const QString before = m_article->text();
    QString text;
    for (const QChar c : before)
        if (!refused(c, m_foreign))
            text += c;
    text = shell::AnsiLeft(text, kArticleBytes);
    if (text == before)
        return false;
    // setText moves the cursor to the end, so its place is saved first and then limited to the new
    // length: 12 becomes 10 after the cut above.
    const int caret = m_article->cursorPosition();
    m_article->setText(text);
    m_article->setCursorPosition(std::min<int>(caret, static_cast<int>(text.size())));
    // Only a cut beeps; refused characters are dropped silently.
    return shell::AnsiLen(before) > kArticleBytes && text.size() < before.size();
}

bool TaxMonthDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_article && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Stops a single refused key before it reaches the field. Longer key text passes and is
        // cleaned after the edit.
        if (typed.size() == 1 && refused(typed[0], m_foreign))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TaxMonthDialog::cmdOK_Click()
{
    using Kind = TaxMonthLogic::Outcome::Kind;
    if (m_item->currentIndex() < 0)
        return;
    // Override cursors are stacked, so this needs exactly one restore, done before the outcome's
    // message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<int> ticked;
    for (int i = 0; i < m_optional->count(); ++i)
        if (m_optional->item(i)->checkState() == Qt::Checked)
            ticked.append(i);
    // Must run before the text is read below, so that confirm gets the cleaned form.
    cleanArticle();
    TaxMonthStore store(*m_env.db);
    // Handed to confirm as a callback, so the question about recomputing is put only if confirm
    // calls it.
    const auto ask = [] {
        return MessageService::current().message(kRecomputeText, MessageService::Icon::Information, kTaxTitle,
                                                 MessageService::Buttons::YesNo)
               == MessageService::Answer::Yes;
    };
    const TaxMonthLogic::Outcome outcome = TaxMonthLogic::confirm(
        store, m_env.context, ticked, m_article->text(), m_items[m_item->currentIndex()], ask, *m_env.params);
    QApplication::restoreOverrideCursor();
    switch (outcome.kind) {
    case Kind::Refused:
        MessageService::current().warn(outcome.message, kTaxTitle);
        return;
    case Kind::MonthAhead:
        MessageService::current().inform(outcome.message, kTaxTitle);
        return;
    case Kind::Failed:
        MessageService::current().error(outcome.message, kTaxTitle);
        return;
    case Kind::Proceed:
        break;
    }
    // Must be set before accept(), which calls done(): otherwise done() would restore the menus
    // and end the task although the report is to follow.
    m_confirmed = true;
    accept();
    if (m_env.waitMessage)
        m_env.waitMessage(7);
}

void TaxMonthDialog::cmdCancel_Click()
{
    reject();
}

// accept(), reject() and the title bar's close all end up here, so the task is also ended when the
// user leaves without using the cancel button.
void TaxMonthDialog::done(int result)
{
    // Without 确认 the task ends here; after it the report window ends it.
    if (!m_confirmed) {
        if (m_env.restoreMenus)
            m_env.restoreMenus();
        if (m_env.endTask)
            m_env.endTask();
    }
    QDialog::done(result);
}

} // namespace wj::tax
