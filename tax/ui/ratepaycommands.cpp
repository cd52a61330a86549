/*
 * Ties the declaration window's locate and declare callbacks to the person search and the document
 * export. Declaring reads the current settings, reports a refusal or runs the exporter with
 * prompts that go through the message service. Locating builds its search objects for the one call
 * and hands them to a run object owned by the window, which keeps the rows found for later timer
 * ticks. Both dereference the environment's db, grade and login, so these must be set beforehand.
 */
#include "tax/ui/ratepaycommands.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "tax/ratepaylocate.h"
#include "tax/taxrule.h"
#include "tax/ui/frmopendir.h"
#include "tax/ui/frmratepayfind.h"
#include "tax/ui/frmratepaying.h"

#include <QDir>
#include <QTimer>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

MessageService::Icon iconOf(DocMessage::Icon icon)
{
    switch (icon) {
    case DocMessage::Icon::Information:
        return MessageService::Icon::Information;
    case DocMessage::Icon::Warning:
        return MessageService::Icon::Warning;
    case DocMessage::Icon::Critical:
        return MessageService::Icon::Critical;
    case DocMessage::Icon::None:
        break;
    }
    return MessageService::Icon::None;
}

constexpr int kNumberColumn = 2;
constexpr int kNameColumn = 3;

} // namespace

// The message service is fetched at the time of each prompt, not when the prompts are made. parent
// is captured as a plain pointer, so the prompts must not outlive it.
DocPrompts ratePayDocPrompts(QWidget* parent)
{
    DocPrompts p;
    p.message = [](const DocMessage& m) { MessageService::current().message(m.text, iconOf(m.icon), m.title); };
    p.saveFileName = [](const QString& proposed) {
        return MessageService::current().saveFileName(u"另存为"_s, proposed, kDocFilter);
    };
    p.chooseFolder = [parent] {
        frmOpenDir dialog(parent);
        // The result of exec is not looked at; cRefAccPath alone carries the answer back.
        MessageService::current().exec(dialog);
        return dialog.cRefAccPath;
    };
    return p;
}

QString ratePayTemplatePath(const QString& appPath)
{
    return QDir(appPath).filePath(kDeclarationTemplateName);
}

void wireDeclarationDocuments(DeclarationEnv& env)
{
    env.locate = locateInDeclaration;
    env.declare = declareDocuments;
}

void declareDocuments(frmRatePaying& window, int mode)
{
    // Mode 0 is the single declaration; any other value counts as batch.
    const DocMode docMode = mode == 0 ? DocMode::Single : DocMode::Batch;
    if (docMode == DocMode::Single && window.strFocus.isEmpty()) {
        MessageService::current().inform(kChoosePersonText);
        return;
    }
    const DeclarationEnv& env = window.env();
    const auto settings = DeclarationSettingsReader(window.store()).read(env.items);
    if (const auto* refusal = std::get_if<DeclarationRefusal>(&settings)) {
        // The two known refusals are recognised by their text and shown as warnings, any other as
        // critical. Changing how those constants are used in the reader therefore changes the icon
        // here.
        const bool known = refusal->text == kNoItemRightText || refusal->text == kUnknownSettingText;
        MessageService::current().message(refusal->text,
                                          known ? MessageService::Icon::Warning : MessageService::Icon::Critical,
                                          kDeclarationTitle);
        return;
    }
    RatePayExportStore store(*env.db);
    // The store is declared before the exporter, so it is destroyed after it. In batch mode the
    // person number is passed empty, even when strFocus is set.
    RatePayExport exporter(store, {env.grade->cWjGradeNum, env.departments, env.items});
    exporter.run(std::get<DeclarationSettings>(settings), docMode == DocMode::Single ? window.strFocus : QString(),
                 docMode, ratePayTemplatePath(env.login->gcAppPath), ratePayDocPrompts(&window));
}

void locateInDeclaration(frmRatePaying& window)
{
    // One run per window: it has to outlive this call because its timer ticks after the return.
    // The stores and the search below are locals, and the run passes them to its modal dialog
    // without keeping them.
    auto* run = window.findChild<RatePayLocateRun*>();
    if (!run)
        run = new RatePayLocateRun(*window.grdSDS(), window.bFound, &window);
    const DeclarationEnv& env = window.env();
    RatePayExportStore store(*env.db);
    WithholdingStore withholding(*env.db);
    RatePayLocate locate(store, withholding,
                         {env.grade->cWjGradeNum, env.login->giMonth,
                          TaxRule::isLocalCurrency(env.grade->cMoney, env.login->gcLocalCurName)});
    run->locate(locate, &window);
}

RatePayLocateRun::RatePayLocateRun(ui::FlexGrid& grid, bool& found, QObject* parent)
    : QObject(parent)
    , bFound(found)
    , m_grid(grid)
{
    setObjectName(u"RatePayLocateRun"_s);
    m_timer = new QTimer(this);
    m_timer->setObjectName(u"TimerFind"_s);
    // Single shot, since stepLocated starts the timer again when a further row remains.
    m_timer->setSingleShot(true);
    m_timer->setInterval(2);
    connect(m_timer, &QTimer::timeout, this, &RatePayLocateRun::TimerFind_Timer);
}

void RatePayLocateRun::locate(RatePayLocate& logic, QWidget* dialogParent)
{
    // A tick left from an earlier locate would otherwise step through gLocateRows while the dialog
    // is replacing it.
    m_timer->stop();
    // The data rows lie between the header row and the totals row.
    QStringList numbers;
    QStringList names;
    // With 6 grid rows this takes rows 1 to 4, so list index 0 stands for grid row 1.
    for (int r = 1; r < m_grid.rows() - 1; ++r) {
        numbers << m_grid.textMatrix(r, kNumberColumn);
        names << m_grid.textMatrix(r, kNameColumn);
    }
    frmRatePayFind dialog(logic, numbers, names, bFound, gLocateRows, dialogParent);
    MessageService::current().exec(dialog);
    if (bFound)
        showLocated(m_grid, gLocateRows, kNumberColumn, m_pos, *m_timer);
    // Cleared even after a hit, so the next locate starts from false; the pending ticks need just
    // gLocateRows and m_pos.
    bFound = false;
}

void RatePayLocateRun::TimerFind_Timer()
{
    stepLocated(m_grid, gLocateRows, kNumberColumn, m_pos, *m_timer);
}

} // namespace wj::tax
