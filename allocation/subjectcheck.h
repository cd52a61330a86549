#pragma once

#include <QString>

#include <functional>

namespace wj::allocation {

// The portal's subject lookups a typed subject goes through.
struct SubjectLookup
{
    // PortalServices.SubjectName(text, 2): the code a text means, empty for none.
    std::function<QString(const QString& text)> subjectName;
    // PortalServices.IsEndSubject(code, 29).
    std::function<bool(const QString& code)> isEndSubject;
    // KMIsStrict: another system controls the subject; a failed read counts as controlled.
    std::function<bool(const QString& code)> isControlled;
};

// What becomes of a typed subject.
enum class SubjectVerdict
{
    Accepted,   // code holds the resolved code (empty for a blank box of the dialog)
    Blank,      // refused without a message
    Unknown,    // the portal resolves nothing: refused without a message
    NotDetail,  // "所输科目必须是明细科目"
    Controlled, // "此科目为受控科目！"
    TooLong,    // more than 15 bytes: "应付工资科目超过了15位！"
};

struct SubjectCheck
{
    SubjectVerdict verdict = SubjectVerdict::Blank;
    QString code;
};

// A subject typed into a grid cell: blank is refused; otherwise the resolved
// code must be a detail subject that no other system controls.
SubjectCheck checkCellSubject(const QString& typed, const SubjectLookup& lookup);
// A subject typed into a box of the subject setting dialog: at most 15 bytes
// (a double-byte character counts 2), blanks mean no subject, otherwise as a cell.
SubjectCheck checkBoxSubject(const QString& typed, const SubjectLookup& lookup);

} // namespace wj::allocation
