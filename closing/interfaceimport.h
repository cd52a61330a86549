#pragma once

#include "closing/interfacestore.h"
#include "closing/textsource.h"

#include <QDateTime>
#include <QStringList>

namespace wj::closing {

class SourceProgram;

// Key values compared as the old server compared them: texts without regard
// to letter case or trailing blanks, numbers by value. Empty never matches.
QString matchKey(const QVariant& value, bool number);

// Brings the source file of an interface into the working table: the reader
// of its kind stages the file's rows, the rows are joined to the business
// month's payroll rows by the key (person number and name from the payroll
// row; a key matching several persons gives a row for each; unmatched rows
// dropped) and written in one transaction with dDataIn. A failure writes
// nothing: the working table then holds the stored data.
class InterfaceImport
{
public:
    struct Outcome
    {
        bool ok = false;
        int rows = 0;
        // The messages to show, in order (information icon, title "数据接口").
        QStringList messages;
        // The reason kept for the log.
        Error error;
    };

    InterfaceImport(InterfaceStore& store, SourceProgram& program, QString grade, int month)
        : m_store(store)
        , m_program(program)
        , m_grade(std::move(grade))
        , m_month(month)
    {}

    Outcome run(const InterfaceDef& def, const QList<DataColumn>& columns, const QDateTime& now);

    // The file's rows as the reader of the definition's kind stages them; the
    // failure's messages say why not.
    std::optional<StagedRows> stage(const InterfaceDef& def, const QList<DataColumn>& columns, ReadFailure& failure,
                                    Error& error);
    // Staged rows joined to the month's payroll rows.
    Result<QList<DataRow>> join(const InterfaceDef& def, const QList<DataColumn>& columns, const StagedRows& staged);

private:
    InterfaceStore& m_store;
    SourceProgram& m_program;
    QString m_grade;
    int m_month = 0;
};

} // namespace wj::closing
