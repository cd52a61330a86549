#include "shell/sqlhelpers.h"

#include <QRandomGenerator>

namespace wj::shell {

QString RandomText()
{
    return QString::number(QRandomGenerator::global()->bounded(1, 1'000'000'001));
}

} // namespace wj::shell
