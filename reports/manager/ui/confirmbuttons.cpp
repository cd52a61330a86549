/*
 * Builds a dialog's confirm and cancel buttons in a right-aligned row. Nothing is connected here:
 * the caller adds the row to its own layout and connects the clicks itself.
 */
#include "reports/manager/ui/confirmbuttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

ConfirmButtons confirmButtons(QWidget* dialog, const QString& okName, const QString& cancelName)
{
    ConfirmButtons b;
    b.ok = new QPushButton(u"确认"_s, dialog);
    b.ok->setObjectName(okName);
    b.ok->setDefault(true);
    b.cancel = new QPushButton(u"取消"_s, dialog);
    b.cancel->setObjectName(cancelName);
    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    return b;
}

} // namespace wj::reports
