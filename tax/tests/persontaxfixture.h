#pragma once

#include "platform/suite/suiteschema.h"
#include "tax/persontaxstore.h"
#include "tax/schema.h"
#include "tax/tests/withholdingfixture.h"

#include <QCryptographicHash>
#include <QFile>

namespace wj::tax::test {

// The SHA-256 (hex) of a file, as an allow list names it.
inline QString sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// The tax exports' tables, the tick ticked, and in May 2024 the persons 001
// (dept 01, withheld tax 30) and 002 (dept 02, withheld tax 0).
class PersonTaxTest : public WithholdingTest
{
protected:
    void SetUp() override
    {
        WithholdingTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().createTable(personTaxSetTable()));
        for (const db::TableDef& t : suite::accountTables()) {
            if (t.name == u"AccInformation"_s) {
                ASSERT_TRUE(db().createTable(t));
            }
        }
        ASSERT_TRUE(db().execute(u"INSERT INTO AccInformation (cSysID, cName, cValue) VALUES ('WA', 'bTaxIn', 'True')"_s));
        person(u"001"_s, u"张三"_s, u"01"_s, u"5000"_s, {0, 0, 30});
        person(u"002"_s, u"李四"_s, u"02"_s, u"3000"_s, {0, 0, 0});
        store = std::make_unique<PersonTaxStore>(db());
    }

    std::unique_ptr<PersonTaxStore> store;
};

} // namespace wj::tax::test
