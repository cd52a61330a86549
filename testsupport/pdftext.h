#pragma once

#include <QString>

namespace wj::test {

// The text of a PDF file as pdftotext -layout reads it, in Unicode compatibility
// form: pdftotext may give CJK radicals (U+2F00 …) for ideographs, and the
// compatibility form folds them back.
QString pdfText(const QString& path);
// Whether the text holds the part, the part compared in the same form.
bool pdfHolds(const QString& text, const QString& part);

} // namespace wj::test
