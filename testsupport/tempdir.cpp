/*
 * Joins path pieces under WJ_SOURCE_DIR; whether the file exists is not checked.
 */
#include "testsupport/tempdir.h"

namespace wj::test {

QString testData(const QString& folder, const QString& name)
{
    return QStringLiteral(WJ_SOURCE_DIR) + u'/' + folder + QStringLiteral("/tests/data/") + name;
}

} // namespace wj::test
