/*
 * Turns a source file into working table rows for one payroll month. stage() reads the file into
 * typed cells, as text or through the reader program, join() matches the keys with the month's
 * payroll rows, and run() drives both and writes the result. Staged cells stand in the order of
 * def.columns with the key first, while joined rows follow the data columns, number and name
 * first. When a step fails, run() puts the stored data back into the working table.
 */
#include "closing/interfaceimport.h"

#include "closing/sourceprogram.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "platform/text/gbktext.h"

#include <QFile>
#include <QHash>

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;

// Brings file keys and payroll keys to one form, so that they compare as plain text. Trailing
// blanks and case are ignored, leading blanks are not: "A01 " gives "a01". An empty result means
// no usable key, which a number key that does not parse gives too.
QString matchKey(const QVariant& value, bool number)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (number) {
        const std::optional<money::Decimal> d = money::Decimal::fromVariant(value);
        return d ? d->toString() : QString();
    }
    QString text = value.toString();
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end).toLower();
}

namespace {

// What each definition column is read as: the key of a person as text, an
// item as its column in the data table says.
QList<ColumnKind> kindsOf(const InterfaceDef& def, const QList<DataColumn>& columns)
{
    QHash<int, DataColumn> byItem;
    for (const DataColumn& c : columns)
        if (c.itemId > 0)
            byItem.insert(c.itemId, c);
    QList<ColumnKind> kinds;
    // The result runs parallel to def.columns, as stage() uses one index for both. An item without
    // a data column is read as text of length 20.
    for (int i = 0; i < def.columns.size(); ++i) {
        const InterfaceColumn& c = def.columns[i];
        if (i == 0 && isPersonKey(c.itemName)) {
            kinds << ColumnKind{false, c.itemName == personNumberKey() ? 10 : 50};
            continue;
        }
        const DataColumn d = byItem.value(c.itemId, DataColumn{{}, {}, false, 20, 0, 0});
        kinds << ColumnKind{d.number, d.length};
    }
    return kinds;
}

} // namespace

std::optional<StagedRows> InterfaceImport::stage(const InterfaceDef& def, const QList<DataColumn>& columns,
                                                 ReadFailure& failure, Error& error)
{
    const QList<ColumnKind> kinds = kindsOf(def, columns);
    if (def.kind == SourceKind::FixedWidth || def.kind == SourceKind::Delimited) {
        QFile file(def.fileName);
        if (file.size() > limits::kFileBytes || !file.open(QIODevice::ReadOnly)) {
            error = Error{ErrorKind::Io, u"source file"_s, file.errorString()};
            failure.messages = {jkmsg::setupError()};
            if (def.kind == SourceKind::Delimited)
                failure.messages.prepend(jkmsg::lengthCheck());
            return std::nullopt;
        }
        // The read stops one byte past the limit, so a file that grows after the size check cannot
        // fill memory without bound.
        const std::optional<QStringList> lines = sourceLines(file.read(limits::kFileBytes + 1));
        if (!lines) {
            error = Error{ErrorKind::Invalid, u"source file over the limits"_s, def.fileName};
            failure.messages = {jkmsg::setupError()};
            if (def.kind == SourceKind::Delimited)
                failure.messages.prepend(jkmsg::lengthCheck());
            return std::nullopt;
        }
        std::optional<StagedRows> rows = def.kind == SourceKind::FixedWidth
                                             ? readFixedWidth(*lines, def, kinds, failure)
                                             : readDelimited(*lines, def, kinds, failure);
        if (!rows)
            error = Error{ErrorKind::Invalid, failure.messages.join(u' '), def.fileName};
        return rows;
    }

    const auto refuse = [&](Error why) -> std::optional<StagedRows> {
        error = std::move(why);
        failure.messages = {jkmsg::setupError()};
        return std::nullopt;
    };
    Result<SourceTable> table = m_program.rows(def.kind, def.fileName, def.tableName());
    if (table.is(ErrorKind::Cancelled)) {
        // The operator stopped it: nothing to tell him.
        error = table.error();
        return std::nullopt;
    }
    if (!table.ok())
        return refuse(table.error());
    // Maps the definition's columns to source fields by name, ignoring case; the first match
    // counts. A missing field, or one of kind Other, refuses the import before a row is converted.
    QList<int> fieldOf;
    for (const InterfaceColumn& c : def.columns) {
        int found = -1;
        for (int f = 0; f < table->fields.size(); ++f)
            if (table->fields[f].name.compare(c.fieldName, Qt::CaseInsensitive) == 0) {
                found = f;
                break;
            }
        if (found < 0 || table->fields[found].kind == SourceField::Kind::Other)
            return refuse(Error::invalid(u"source field"_s, c.fieldName));
        fieldOf << found;
    }
    StagedRows rows;
    rows.reserve(table->rows.size());
    for (const QVariantList& source : table->rows) {
        QVariantList row;
        row.reserve(fieldOf.size());
        for (int i = 0; i < fieldOf.size(); ++i) {
            // value() gives an invalid QVariant when the source row is too short, so a missing
            // cell becomes null just as an empty one does.
            const QVariant& v = source.value(fieldOf[i]);
            if (v.isNull() || !v.isValid()) {
                row << QVariant();
                continue;
            }
            const QString text = v.toString();
            if (kinds[i].number) {
                // Blank text in a number column is an empty cell and not an error; other text that
                // numberText() rejects refuses the whole file.
                const std::optional<QString> n = text.trimmed().isEmpty() ? std::optional<QString>(QString())
                                                                          : numberText(text);
                if (!n)
                    return refuse(Error::invalid(u"not a number"_s, def.columns[i].fieldName));
                row << (n->isEmpty() ? QVariant() : QVariant(*n));
            } else {
                const QString trimmed = text.trimmed();
                // The length is measured in ANSI bytes after trimming, and text that is too long
                // is refused, not cut.
                if (text::ansiLen(trimmed) > kinds[i].length)
                    return refuse(Error::invalid(u"text longer than its item"_s, def.columns[i].fieldName));
                row << trimmed;
            }
        }
        rows << row;
    }
    return rows;
}

Result<QList<DataRow>> InterfaceImport::join(const InterfaceDef& def, const QList<DataColumn>& columns,
                                             const StagedRows& staged)
{
    const int keyItem = def.itemKey() ? def.columns.value(0).itemId : 0;
    const bool numberKey = columns.value(InterfaceStore::keyIndex(def, columns)).number;
    const Result<QList<InterfaceStore::PayrollKeyRow>> payroll = m_store.payrollKeys(m_grade, m_month, keyItem);
    if (!payroll.ok())
        return payroll.error();
    // Several payroll rows can share a key, for instance two persons of the same name, hence the
    // multi-hash. Rows with an empty key are left out and so cannot be matched.
    QMultiHash<QString, int> byKey;
    for (int p = 0; p < payroll->size(); ++p) {
        const InterfaceStore::PayrollKeyRow& r = (*payroll)[p];
        const QVariant key = keyItem > 0 ? r.key : (def.keyName == personNameKey() ? QVariant(r.name) : QVariant(r.number));
        const QString k = matchKey(key, numberKey);
        if (!k.isEmpty())
            byKey.insert(k, p);
    }
    // Where each data column's value sits in a staged row.
    const bool personKey = isPersonKey(def.keyName);
    QList<int> source;
    for (const DataColumn& c : columns.mid(2)) {
        int at = -1;
        // A person key has itemId 0 and feeds no item column, so the search starts behind it. An
        // index of -1 marks a data column that the definition does not feed; it is filled with
        // nulls.
        for (int i = personKey ? 1 : 0; i < def.columns.size(); ++i)
            if (def.columns[i].itemId == c.itemId) {
                at = i;
                break;
            }
        source << at;
    }
    QList<DataRow> out;
    out.reserve(staged.size());
    for (const QVariantList& s : staged) {
        const QString k = matchKey(s.value(0), numberKey);
        if (k.isEmpty())
            continue;
        QList<int> matches = byKey.values(k);
        // values() returns the latest insert first; sorting the indexes restores the payroll
        // order.
        std::sort(matches.begin(), matches.end());
        for (int p : matches) {
            // Number and name come from the payroll, not from the file. A staged row that matches
            // two persons gives two rows, one without a match gives none.
            DataRow row{(*payroll)[p].number, (*payroll)[p].name};
            for (int at : source)
                row << (at >= 0 ? s.value(at) : QVariant());
            out << row;
        }
    }
    return out;
}

InterfaceImport::Outcome InterfaceImport::run(const InterfaceDef& def, const QList<DataColumn>& columns,
                                              const QDateTime& now)
{
    Outcome outcome;
    ReadFailure failure;
    const auto failed = [&](Error why) {
        outcome.error = std::move(why);
        if (outcome.messages.isEmpty() && outcome.error.kind != ErrorKind::Cancelled)
            outcome.messages = {jkmsg::setupError()};
        // What was stored is what the window shows after a failed import.
        if (Status back = m_store.copyStoredToWorking(def.id, columns); !back.ok())
            logged(lcClosing(), back.error(), u"refilling the working table of interface "_s + def.id);
        return outcome;
    };
    const std::optional<StagedRows> staged = stage(def, columns, failure, outcome.error);
    if (!staged) {
        // The reader's messages must be in place before failed() runs, since it adds the general
        // one when the list is empty.
        outcome.messages = failure.messages;
        return failed(outcome.error);
    }
    Result<QList<DataRow>> joined = join(def, columns, *staged);
    if (!joined.ok())
        return failed(joined.error());
    // Table, rows and import time go into one transaction, so that the time is not recorded
    // without its rows. The interface's stored data stays as it was until InterfaceData::save().
    const Status written = db::withTransaction(m_store.database(), [&]() -> Status {
        if (Status made = m_store.makeWorkingTable(columns); !made.ok())
            return made;
        if (Status in = m_store.insertWorking(columns, *joined); !in.ok())
            return in;
        return m_store.setDataIn(def.id, now);
    });
    if (!written.ok())
        return failed(written.error());
    outcome.ok = true;
    outcome.rows = int(joined->size());
    return outcome;
}

} // namespace wj::closing
