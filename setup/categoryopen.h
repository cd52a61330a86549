#pragma once

#include <QString>

namespace wj::setup {

struct CategoryEnv;

// The notice of a category that could not be opened or deleted for a failure
// of the database rather than a rule.
QString categoryFailureText();

// Opens a category (the opening of OpenOrDeleteGrade): the business date must
// fit it, then the open-category record and its companions are filled, the main
// window's caption and panels show it and the menus switch to it. False, after
// the notice, when it cannot be opened; a refusal by date sets gbGradeChosen.
// The record is filled only once every check has passed.
bool openCategory(CategoryEnv& env, const QString& number);

// Back to the account row '000': no category open, the record holds '000' and
// keeps its coding rule.
void ReturnToAccountRow(CategoryEnv& env);

} // namespace wj::setup
