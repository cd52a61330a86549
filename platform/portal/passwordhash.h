#pragma once

#include <QString>

namespace wj::portal {

// How much work and memory a new hash costs. Interactive is the production
// setting; Minimal exists so that test suites can create users quickly.
enum class HashCost { Interactive, Minimal };

void setPasswordHashCost(HashCost cost);
HashCost passwordHashCost();

// A libsodium crypto_pwhash_str hash (salt and parameters included); empty on failure.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& hash, const QString& password);
// Spends about the time of one verification, so that an unknown user takes as
// long to refuse as a wrong password.
void verifyAgainstDecoy(const QString& password);

} // namespace wj::portal
