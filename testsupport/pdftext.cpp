/*
 * Runs the external pdftotext, waiting up to 60 seconds, and searches its output; if the program
 * cannot start, the text is simply empty.
 */
#include "testsupport/pdftext.h"

#include <QProcess>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

bool pdfHolds(const QString& text, const QString& part)
{
    return text.contains(part.normalized(QString::NormalizationForm_KC));
}

} // namespace wj::test
