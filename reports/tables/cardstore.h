#pragma once

#include "platform/core/result.h"
#include "platform/db/suiterecordset.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// A person of the card's list or of the chooser's tree: the stored number and name.
struct CardPerson
{
    QString num;
    QString name;
    QString deptCode;
};

// The labels above a card, from the person file.
struct CardLabels
{
    QString num;
    QString name;
    QString dept;
    QString grade;
};

// A person's month rows of the work table: the month and the read columns' values.
struct CardMonthRow
{
    int month = 0;
    QVariantList values;
};

// Every statement of the payroll card and its person chooser. Numbers, names,
// codes and rights are bound; the only names put into SQL are the work table's
// (a plain identifier) and C_<n> of its columns.
class CardStore
{
public:
    explicit CardStore(db::SuiteDatabase& db);
    virtual ~CardStore();

    // The persons of the work table paid in the month (neither pay stopped nor
    // transferred out) within the department rights, by number.
    virtual Result<QList<CardPerson>> persons(const QString& workTable, const QString& category, int month,
                                              const shell::AuthList& depts);
    // The person's rows of months 1 … lastMonth, by month, with the columns C_n asked for.
    virtual Result<QList<CardMonthRow>> monthRows(const QString& workTable, const QString& num, int lastMonth,
                                                  const QList<int>& columns);
    // The person's labels by number within the category; nothing without a person-file row.
    virtual Result<std::optional<CardLabels>> labels(const QString& category, const QString& num);
    // SUM of each column C_n asked for over the person's months 1 … lastMonth.
    virtual Result<QVariantList> totals(const QString& workTable, const QString& num, int lastMonth,
                                        const QList<int>& columns);

    // The chooser's tree: the category's departments within the rights (code order) …
    db::SuiteRecordset departments(const QString& category, const shell::AuthList& depts);
    // … and the paid persons of the month within them, by department and number.
    Result<QList<CardPerson>> paidPersons(const QString& category, int month, const shell::AuthList& depts);

    // The name of the person with that number who has payroll rows of the
    // category (any month) and, with a prefix, whose file department begins with
    // it; within the rights. Nothing when there is none.
    Result<std::optional<QString>> nameOfNumber(const QString& category, const QString& num,
                                                const std::optional<QString>& deptPrefix,
                                                const shell::AuthList& depts);

    // The paid rows of the month (person file and row alike named) that match
    // the name, the number and the department prefix given; at most two, so
    // that a shared name shows. depts restricts them when given.
    Result<QList<CardPerson>> matches(const QString& category, int month, const std::optional<QString>& name,
                                      const std::optional<QString>& num, const std::optional<QString>& deptPrefix,
                                      const std::optional<shell::AuthList>& depts);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::reports
