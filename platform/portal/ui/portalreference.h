#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QTableWidget;

namespace wj::portal {

class PortalServices;

// What a reference window is asked and what it answers.
struct PortalRefParams
{
    QString Viewpara1; // the month "yyyy.m" or "yyyy.mm" whose rate is wanted
    QString Viewpara2; // the currency name
    bool Isreturn = false;
    QString Viewreturn1; // the rate chosen, as plain decimal text
};

// The portal's exchange-rate reference: the twelve monthly rates of a currency
// as the suite keeps them, the asked month selected; "确定" answers the selected rate.
class PortalReference : public QDialog
{
    Q_OBJECT
public:
    PortalReference(PortalServices& services, PortalRefParams& params, QWidget* parent = nullptr);

    // Shows the window through the message service and fills the answer.
    static bool run(PortalServices& services, PortalRefParams& params, QWidget* parent = nullptr);
    // The rate chosen for month ("yyyy.m" or "yyyy.mm") and currency, or nothing.
    static std::optional<QString> choose(PortalServices& services, const QString& month, const QString& currency,
                                         QWidget* parent = nullptr);

    void accept() override;

private:
    PortalRefParams& m_params;
    QTableWidget* m_grid = nullptr;
};

} // namespace wj::portal
