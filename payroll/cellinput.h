#pragma once

#include <QChar>
#include <QString>

#include <optional>

// The rules of the in-cell editor of the payroll grid, without the editor:
// which keys start an edit, which typed characters pass, how the typed text
// becomes the cell's text and the stored value.
namespace wj::payroll::cellinput {

// The editor's text and caret when a key arrives; selStart/selLength mark the
// selected part, which the key replaces.
struct EditorState
{
    QString text;
    int caret = 0;
    int selStart = 0;
    int selLength = 0;

    // R: the text without its selected part.
    QString remaining() const;
};

// A character typed on a number cell starts an edit only when it is one of "1234567890+-.".
bool startsNumberEdit(QChar c);
// On a text cell an apostrophe, "|" and a blank start nothing.
bool startsTextEdit(QChar c);

// Whether a typed character passes into a number editor of length L and d decimals.
bool acceptNumberKey(QChar c, const EditorState& state, int length, int decimals);
// Whether a typed character passes into a text editor of length L (bytes).
bool acceptTextKey(QChar c, const EditorState& state, int length);

// "0", "0.0" … "0.000000": the forms of zero that leave a cell empty.
bool isZeroForm(const QString& text);

// The cell's text for what the editor holds: "", "." , "-" or "+" count as 0,
// and zero shows as an empty cell; otherwise FormatAmount with the decimals.
QString numberCellText(const QString& editorText, int decimals);

// The leading number of a text (thousands separators allowed), 0 when there is none.
double leadingNumber(const QString& text);

// The value stored for what the editor holds, as decimal text rounded half away
// from zero to the decimals; nothing when the number is longer than the editor
// would have let anyone type (more than L - d digits before the point, or more
// than d after it).
std::optional<QString> storedNumber(const QString& editorText, int length, int decimals);

// Whether two texts of a cell mean the same value: numbers by value (so that
// "1,234.50" and "1234.5" are one), texts trimmed.
bool sameValue(const QString& a, const QString& b, bool isNumber);

// An apostrophe or "|" makes a text unfit to store.
bool hasIllegalCharacter(const QString& text);
QString illegalCharacterMessage();

} // namespace wj::payroll::cellinput
