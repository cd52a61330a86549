#pragma once

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// The account-wide switch between captioned and plain toolbars. On the
// account row '000' of WA_account the column bBank holds it.
namespace toolbar {

// Height business windows lay their contents out below, in twips.
inline constexpr int kOffsetWithCaptions = 2300;
inline constexpr int kOffsetWithoutCaptions = 2105; // 2300 - 195.0237, rounded
// How far the contents move when the captions come or go, in twips.
inline constexpr double kCaptionShift = 195.0237;
// A plain button, in twips.
inline constexpr double kPlainButtonWidth = 360.0005;
inline constexpr double kPlainButtonHeight = 315.2131;

inline int offsetFor(bool captions)
{
    return captions ? kOffsetWithCaptions : kOffsetWithoutCaptions;
}

} // namespace toolbar

// The stored switch; nothing when row '000' is missing or holds no value.
std::optional<bool> readToolbarCaptions(db::SuiteDatabase& db);
// Stores the switch in row '000'; false (and nothing written) without the row.
bool writeToolbarCaptions(db::SuiteDatabase& db, bool captions);

} // namespace wj::shell
