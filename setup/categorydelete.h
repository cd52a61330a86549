#pragma once

#include <QString>
#include <functional>

namespace wj::setup {

struct CategoryEnv;

// A Yes/No question (question icon); true on Yes.
using Asker = std::function<bool(const QString& text, const QString& title)>;

enum class DeleteOutcome
{
    NoSelection,    // no number: nothing asked
    Demonstration,  // '999' is never deleted
    Declined,       // No to one of the two questions
    VouchersBooked, // the ledger has booked vouchers of the category
    Deleted,
    Failed, // the database failed; the category is whole
};

// What OpenOrDeleteGrade answers for the outcome: false only for no selection,
// the demonstration category and a failure.
bool deleteResult(DeleteOutcome outcome);

// Deletes a category (the deletion of OpenOrDeleteGrade), after asking twice:
// its rows in every table of the module that has a category number, found in
// the database's own schema; its data-interface tables; its vouchers of the
// account year voided in the ledger; and the ledger's payroll closing flags
// brought in step with the categories left. All of it in one transaction: a
// failure leaves the category whole and says so.
DeleteOutcome deleteCategory(CategoryEnv& env, const QString& number, const Asker& ask);

} // namespace wj::setup
