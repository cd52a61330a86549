#pragma once

#include "items/itemrules.h"
#include "items/prompt.h"
#include "platform/core/result.h"
#include "platform/db/suiterecordset.h"
#include "platform/formula/formula.h"
// Complete, so that callers holding the session with its run state can pass it.
#include "shell/session.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::formula {
class HistorySource;
}
namespace wj::items {

// What the expression server reads a formula's names and values from. The
// recordsets stay the caller's; a null one is a source the caller did not give.
struct ExprIntf
{
    const db::SuiteRecordset* RS_WjData = nullptr; // its current row is the one evaluated
    // Columns of WA_WjtblSet; without it the server reads the category's items itself.
    const db::SuiteRecordset* rs_Item = nullptr;
    const db::SuiteRecordset* RS_Psn = nullptr;
    const db::SuiteRecordset* RS_Grade = nullptr;
    const db::SuiteRecordset* RS_Dept = nullptr;
    db::SuiteDatabase* gdbModel = nullptr;
    // The category whose leaf departments 部门 is compared with.
    QString category;
    // The item set-up's grid while it checks: these, not rs_Item, are the items,
    // so that items picked or added in the window count before they are stored.
    std::optional<QList<ItemRow>> windowItems;
};

// The expression server over the module's formula language: checks a formula
// against the names the interface offers and evaluates it for the current row.
class ExprServer
{
public:
    ExprServer();
    ~ExprServer();

    void SetInterFace(const ExprIntf* intf);
    // Validates without evaluating; ErrorType tells the outcome.
    void Check(const QString& formula);
    // The same check, giving the formula for a caller that evaluates it over
    // many rows itself.
    formula::Formula checked(const QString& formula);
    // The formula's value for the current rows, in value. False when it cannot be
    // computed (a division by zero, an argument out of range, no current row):
    // the old server raised an error there. An invalid formula only sets ErrorType.
    bool CallExprServer(const QString& formula, QVariant& value);
    // 0 when the last check or evaluation found the formula valid.
    int ErrorType() const;
    // Forgets what it read for the calculation (person categories, departments).
    void EndCalc();
    // LSSJ reads another account year: meaningless in the month's own calculation.
    void setHistoryRefused(bool refused) { m_refuseHistory = refused; }
    // Where LSSJ reads the other account year; the caller keeps and releases it.
    // Without one an LSSJ call cannot be computed.
    void setHistorySource(formula::HistorySource* history) { m_history = history; }

private:
    void refuseHistory(const formula::Formula& f);

    const formula::FormulaContext& context();

    const ExprIntf* m_intf = nullptr;
    formula::FormulaError m_error;
    // Read once per calculation; the items of the interface are taken afresh at every call.
    std::optional<QList<formula::PersonCategory>> m_categories;
    std::optional<QList<formula::LeafDepartment>> m_departments;
    std::optional<QList<formula::ItemDef>> m_categoryItems;
    formula::FormulaContext m_context;
    bool m_refuseHistory = false;
    formula::HistorySource* m_history = nullptr;
};

// The recordsets a formula reads; each one optional.
struct FormulaSources
{
    const db::SuiteRecordset* data = nullptr;
    const db::SuiteRecordset* items = nullptr;
    const db::SuiteRecordset* person = nullptr;
    const db::SuiteRecordset* category = nullptr;
    const db::SuiteRecordset* department = nullptr;
};

// The module's side of the expression server: the server and its interface
// object, the five recordsets a formula sees, and the formula-error flag.
class ExprBridge
{
public:
    ExprBridge(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session);
    ~ExprBridge();
    ExprBridge(const ExprBridge&) = delete;
    ExprBridge& operator=(const ExprBridge&) = delete;

    // Where EvalFormula's message goes ("请修改公式。").
    void setPromptSink(std::function<void(const Prompt&)> sink) { m_tell = std::move(sink); }

    void CreateExprObjects();
    // Formulas naming LSSJ count as invalid (the item set-up's formulas).
    void setHistoryRefused(bool refused) { m_refuseHistory = refused; }
    // LSSJ's source for the evaluations that follow (the data replace's); the
    // caller keeps it and releases it after the last one.
    void setHistorySource(formula::HistorySource* history);
    ExprServer* goExprServer() const { return m_server.get(); }
    ExprIntf* goExprIntf() const { return m_intf.get(); }
    bool gbExprCreated() const { return m_created; }
    // The last formula handed to the server is invalid or could not be computed.
    bool gbFormulaErr() const { return m_formulaErr; }

    // Checks (evaluate false) or evaluates the formula over the bridge's five
    // recordsets, or over the sources given. A blank formula is neither, leaves
    // gbFormulaErr as it was and gives an empty value; so does check mode. A number
    // comes back as a formula::Number, a text as a QString.
    QVariant EvalFormula(const QString& formula, bool evaluate);
    QVariant EvalFormula(const QString& formula, bool evaluate, const FormulaSources& sources);
    // The check mode's formula over the bridge's recordsets, for evaluating it
    // over many rows without the server: checked once, against the same names.
    // gbFormulaErr says whether it may be evaluated.
    formula::Formula checkedFormula(const QString& formula);

    // What a check sees: the open category's items, or the window's rows when
    // given, and one payroll row of the category with its person, department and
    // person category. A category without payroll rows still checks. An error,
    // with the database's reason, when a statement fails.
    Status OpenFormulaData();
    Status OpenFormulaData(const QList<ItemRow>& windowItems);
    // The person's row of the business month in the open category, with the
    // category's items. A person without that row leaves grsWjData empty, and
    // evaluating it fails. An error when a statement fails.
    Status OpenPsnFormulaData(const QString& psnNum);

    db::SuiteRecordset& grsWjData() { return m_data; }
    db::SuiteRecordset& grsItem() { return m_item; }
    db::SuiteRecordset& grsPsn() { return m_psn; }
    db::SuiteRecordset& grsGrade() { return m_grade; }
    db::SuiteRecordset& grsDept() { return m_dept; }
    void closeFormulaData();
    // EndCalc of the server, then both objects released.
    void releaseExprObjects();

    // The columns of WA_WjData joined by commas, cPsn_Num and cPsn_Name first.
    QString DataFieldList();

private:
    void bindSources(const FormulaSources& sources);
    Status openRowContext(const QString& deptCondition, QVariantList deptParams);
    Status open(db::SuiteRecordset& rs, const QString& sql, const QVariantList& params);

    db::SuiteDatabase& m_db;
    QString m_category;
    int m_month;
    std::function<void(const Prompt&)> m_tell;
    std::unique_ptr<ExprServer> m_server;
    std::unique_ptr<ExprIntf> m_intf;
    bool m_refuseHistory = false;
    formula::HistorySource* m_history = nullptr;
    bool m_created = false;
    bool m_formulaErr = false;
    std::optional<QList<ItemRow>> m_windowItems;
    db::SuiteRecordset m_data;
    db::SuiteRecordset m_item;
    db::SuiteRecordset m_psn;
    db::SuiteRecordset m_grade;
    db::SuiteRecordset m_dept;
};

// Hooks of the payroll-change window after it stores a cell; they do nothing.
int ParseTextValue(const QString& itemName, QVariant& value);
int ParseNumValue(const QString& itemName, QVariant& value);

} // namespace wj::items
