#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace wj::items {

// One function of the function wizard: what step 1 describes, which argument
// rows step 2 shows and how the call is put together.
struct WizardFunction
{
    enum class Call
    {
        Bare,       // name() whatever the boxes hold
        Second,     // name(T2)
        SecondText, // name("T2")
        All         // name(T1,T2,T3)
    };

    QString name;
    QString title;
    QString syntax; // its own line under the title (iff only)
    QString line1;
    QString line2;
    QString example;
    QString argument;    // step 2's caption of the argument, empty for "-"
    QString description; // and its description
    std::array<bool, 3> rows{};
    Call call = Call::Second;
    // Captions of the three rows where they differ from the fixed ones.
    QStringList rowCaptions;
};

// The sixteen functions, in alphabetical order.
const QList<WizardFunction>& wizardFunctions();
// The fixed captions of step 2's rows.
const QStringList& wizardRowCaptions();
// The captions that step 2 shows for the function.
QStringList rowCaptionsOf(const WizardFunction& function);
// What "完成" puts into the formula.
QString wizardCall(const WizardFunction& function, const QString& t1, const QString& t2, const QString& t3);

// The three lists of the reference window.
enum class ReferenceKind
{
    Item,
    Department,
    PersonCategory
};
// What a chosen entry puts into a row: a condition for row 0 of a function
// whose row 0 is the condition, a quoted text for the other rows; items go in bare.
QString referenceText(ReferenceKind kind, const QString& name, bool conditionRow);
// The category's saved items, then the window's items not saved yet; no name twice.
QStringList referenceItemNames(const QStringList& saved, const QStringList& inWindow);

} // namespace wj::items
