#include "allocation/subjectcheck.h"

#include "shell/texthelpers.h"

namespace wj::allocation {

namespace {

constexpr int kSubjectBytes = 15;

// The controlled test goes to the resolved code, so a subject typed by its name
// is refused as surely as by its code.
SubjectCheck resolve(const QString& typed, const SubjectLookup& lookup)
{
    const QString code = lookup.subjectName ? lookup.subjectName(typed) : QString();
    if (code.isEmpty())
        return {SubjectVerdict::Unknown, {}};
    if (!lookup.isEndSubject || !lookup.isEndSubject(code))
        return {SubjectVerdict::NotDetail, code};
    if (lookup.isControlled && lookup.isControlled(code))
        return {SubjectVerdict::Controlled, code};
    return {SubjectVerdict::Accepted, code};
}

} // namespace

SubjectCheck checkCellSubject(const QString& typed, const SubjectLookup& lookup)
{
    if (typed.trimmed().isEmpty())
        return {SubjectVerdict::Blank, {}};
    return resolve(typed, lookup);
}

SubjectCheck checkBoxSubject(const QString& typed, const SubjectLookup& lookup)
{
    const QString text = typed.trimmed();
    if (shell::AnsiLen(text) > kSubjectBytes)
        return {SubjectVerdict::TooLong, {}};
    if (text.isEmpty())
        return {SubjectVerdict::Accepted, {}};
    return resolve(text, lookup);
}

} // namespace wj::allocation
