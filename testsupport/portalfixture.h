#pragma once

#include "platform/portal/portallogin.h"
#include "platform/portal/systemadmin.h"
#include "testsupport/dbfixture.h"
#include "testsupport/scriptedmessageservice.h"

#include <QString>

#include <memory>

class QDialog;

namespace wj::test {

// A system database on the test's backend with:
//   account 001 "测试单位" years 2024 and 2025, account 002 year 2024, twelve
//   monthly periods each;
//   "sup"   supervisor of account 001 (password "sup-pw");
//   "clerk" may enter 001/2024 with the rights WA0301, WA0302 and WA0111 (password "clerk-pw");
//   "boss"  may enter 001/2024 and holds the right 'Admin' there (password "boss-pw");
//   "gone"  may enter 001/2024 but is disabled (password "gone-pw").
class PortalTest : public DbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The server field of this test's system database.
    QString server() const { return m_server; }
    // A server of its own beside the test's: a folder, or a system schema whose
    // name begins with the test's (so that it goes with it).
    QString serverNamed(const QString& name) const;
    portal::SystemAdmin& admin() { return m_admin; }

    // A login on the given workstation, ASSERTed to succeed.
    std::unique_ptr<portal::PortalLogin> loginAt(const QString& station, const QString& user = QStringLiteral("clerk"),
                                                 const QString& year = QStringLiteral("2024"),
                                                 const QString& account = QStringLiteral("001"));
    static QString passwordOf(const QString& user) { return user + QStringLiteral("-pw"); }

    int count(const QString& sql, const QVariantList& params = {});

    // The category chooser (the start-up's or 打开工资类别's) filled as the
    // clerk opens the one category it lists.
    static int openTheOnlyCategory(QDialog& chooser);

private:
    QString m_server;
    QString m_schemaPrefix;
    portal::SystemAdmin m_admin;
};

} // namespace wj::test
