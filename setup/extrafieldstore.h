#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// One additional personnel field (WA_PsnMsg): its values are in WA_psn column M<number>.
struct ExtraField
{
    int number = 0;
    QString name;
};

// The SQL of the additional personnel fields.
class ExtraFieldStore
{
public:
    explicit ExtraFieldStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The fields in display order (iOrder): the reader of the person card, the
    // personnel list, the text file, the filter and the copy of persons.
    Result<QList<ExtraField>> read();
    // The first field whose name contains the text, as the bank settings look
    // for "身份证号"; number 0 when there is none or the list cannot be read.
    ExtraField findByName(const QString& part);
    // Some person of any category has a value in the field: not Null and not
    // blank after trimming.
    Result<bool> filled(int number);
    // The same for the window's checks; unanswered counts as a value.
    bool hasValue(int number);
    // Rewrites the list in one transaction: the named fields in the order given,
    // with consecutive orders from 1; each field's column widened to
    // varchar(200) where it is declared otherwise. A stored field the list
    // leaves out is asked again, once the open months are held: one a person
    // got a value in since the window checked it refuses the save
    // (ErrorKind::Refused in the window's words; the field in inUse). A
    // refusal or a failure, with the database's reason, leaves the stored list
    // as it was.
    Status save(const QList<ExtraField>& fields, ExtraField* inUse = nullptr);

private:
    Status keepFilled(const QList<ExtraField>& fields, ExtraField* inUse);

    db::SuiteDatabase& m_db;
};

} // namespace wj::setup
