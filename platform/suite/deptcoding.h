#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::suite {

// The account's department coding scheme: up to five levels, each a digit
// giving the length its codes add to the level above ("22": 01, 0101). The
// text is kept as the suite stores it, blank-padded to five characters.
class DeptCodingRule
{
public:
    DeptCodingRule() = default;
    explicit DeptCodingRule(const QString& text);

    QString text() const { return m_text; }
    bool isEmpty() const { return m_lengths.isEmpty(); }
    int levels() const { return int(m_lengths.size()); }
    // The length of a whole code of the level (1-based); 0 outside the scheme.
    int codeLength(int level) const;
    // The level whose codes have the code's length; 0 when none has.
    int levelOfCode(const QString& code) const;
    // The code of the superior of a department of the level: its first
    // characters, as many as the levels above it take. Empty at level 1.
    QString parentCode(const QString& code, int level) const;
    // The scheme as people read it: "2-2".
    QString display() const;

private:
    QString m_text;
    QList<int> m_lengths;
};

// AccInformation 'cDepLevel': cValue or, when Null, cDefault; blank-padded
// or cut to five characters.
QString accountDeptLevel(db::SuiteDatabase& db);
// The scheme the department trees and the archive follow: CodingRule of the
// suite's GradeDef row 'Department' where the suite keeps one, else the
// account's 'cDepLevel'.
QString deptCodingRuleText(db::SuiteDatabase& db);
// The same, a failure to read it kept (for a write that decides by it).
Result<QString> deptCodingRule(db::SuiteDatabase& db);

} // namespace wj::suite
