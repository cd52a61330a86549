#pragma once

#include "platform/core/result.h"
#include "platform/money/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

// One bracket as the rate-table grid shows it: texts formatted "0.00", the
// last bracket's upper limit always empty. Its level is its position.
struct BracketRow
{
    QString lower;
    QString upper;
    QString rate;
    QString quick;
};

struct RateTable
{
    QList<BracketRow> rows;
    QString base;  // yOutlay as plain text
    QString extra; // yOutPluslay as plain text
};

class RateTableStore
{
public:
    explicit RateTableStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    virtual ~RateTableStore() = default;

    RateTable load(const QString& grade);
    // Deletes the category's brackets, inserts the rows with their position as
    // level, and updates both deductions, in one transaction. Empty on success,
    // else the database's reason; a failure leaves everything as it was.
    QString save(const QString& grade, const QList<BracketRow>& rows, const money::Decimal& base,
                 const money::Decimal& extra);
    QString deleteReport(const QString& grade, int month);

protected:
    // One bracket's insert; a test double makes it fail half-way.
    virtual Status insertBracket(const QString& grade, int level, const BracketRow& row);

private:
    // The brackets and deductions as stored, for telling whether a save changed them.
    Result<QStringList> stored(const QString& grade);

    db::SuiteDatabase& m_db;
};

// Where a check stopped: the cell to make current and the message.
struct RateTableProblem
{
    int row = 0;
    int column = 0;
    QString message;
};

class RateTableLogic
{
public:
    static QString format(const money::Decimal& value) { return value.toString(2); }
    // An empty cell counts as 0.
    static money::Decimal valueOf(const QString& cell);

    // An edited upper limit (already through CheckNumLen) of bracket i: copied to
    // the next lower limit; not above its own lower limit: lower + 1 and the
    // message. The last upper limit is emptied again.
    static std::optional<QString> upperEdited(QList<BracketRow>& rows, int i);
    static void addBracket(QList<BracketRow>& rows);
    // False when only one bracket is left.
    static bool deleteLast(QList<BracketRow>& rows);
    // The checks of 确认 in their order.
    static std::optional<RateTableProblem> validate(const QList<BracketRow>& rows);
    // The deduction arrows: up adds 1, down subtracts 1 only above 1.
    static QString stepDeduction(const QString& text, int step);
};

inline const QString kUpperNotAboveLower = QStringLiteral("上限不能小于或等于下限！");

} // namespace wj::tax
