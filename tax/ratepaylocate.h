#pragma once

#include "tax/withholdingreport.h"

#include <QString>
#include <QStringList>

namespace wj::tax {

class RatePayExportStore;
class WithholdingStore;

// The declaration's person locate (frmRatePayFind). In a local-currency category
// a number is looked up over every month and a name as a part of the names of
// the business month; in a foreign-currency one both look-ups are those of the
// withholding report. The grid searched is always the declaration's.
class RatePayLocate
{
public:
    struct Context
    {
        QString grade;
        int month = 0;
        bool localCurrency = true;
    };

    RatePayLocate(RatePayExportStore& store, WithholdingStore& withholding, Context context);

    // gridNumbers / gridNames: the 人员编号 and 人员姓名 cells of the data rows.
    LocateOutcome byNumber(const QString& number, const QStringList& gridNumbers);
    LocateOutcome byName(const QString& name, const QStringList& gridNumbers, const QStringList& gridNames);

private:
    RatePayExportStore& m_store;
    WithholdingStore& m_withholding;
    Context m_context;
};

inline const QString kRatePayLocateTitle = QStringLiteral("个人纳税所得申报");

} // namespace wj::tax
