#pragma once

#include <QString>

namespace wj::portal {

// The suite's product title: the about box's caption and product line.
inline QString productTitle()
{
    return QStringLiteral("衡川软件");
}

} // namespace wj::portal
