/*
 * Gives the pay file tests a small, fixed world: a configuration, a city list, a date and two
 * temporary folders. Before each test the fixture writes both XML texts into the shared folder and
 * leaves the operator's folder empty, so whatever appears there comes from the test. The folders
 * go away with the fixture object.
 */
#pragma once

#include "payout/icbcexport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wj::payout::test {

using namespace Qt::Literals::StringLiterals;

inline money::Currency yuan(QStringView text)
{
    return money::Currency::fromText(text);
}

// Expected values in the tests depend on this text: the order of the columns, the src="user"
// marks, the mandatory flags and both max values. A change here has to be carried into them.
inline const QByteArray kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<icbc>
  <head><column name="currency">RMB</column><column name="sumflag">2</column></head>
  <option><column name="money" max="50000"/><column name="recordcount" max="3"/></option>
  <detail>
    <column name="currency" src="sys" caption="币种" length="3" mandatory="0">RMB</column>
    <column name="detailflag" src="sys" caption="明细标志" length="1" mandatory="0">1</column>
    <column name="num" src="user" caption="报销号" length="10" mandatory="0">A01</column>
    <column name="vouchernum" src="user" caption="单据张数" length="5" mandatory="1">2</column>
    <column name="paybankname" src="user" caption="付款帐号开户行" length="30" mandatory="1">工行北京分行</column>
    <column name="payeraccount" src="user" caption="付款帐号" length="20" mandatory="1">0200001</column>
    <column name="payername" src="user" caption="付款帐号名称" length="30" mandatory="0">某公司</column>
    <column name="receiverbankname" src="sys" caption="收款帐号开户行" length="30" mandatory="0">ignored</column>
    <column name="remituse" src="user" caption="汇款用途" length="20" mandatory="0">工资</column>
    <column name="memo" src="user" caption="备注信息" length="20" mandatory="0"></column>
  </detail>
</icbc>
)";

inline const QByteArray kCities = R"(<?xml version="1.0" encoding="UTF-8"?>
<cities><detail>
  <column citycode="0200" prov="北京" city="北京市"/>
  <column citycode="1001" prov="上海" city="上海市"/>
</detail></cities>
)";

class IcbcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(system.isValid() && user.isValid());
        put(system.filePath(u"icbc.xml"_s), kConfig);
        put(system.filePath(u"icbccitycode.xml"_s), kCities);
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only put, not the
    // caller. The bytes are flushed when f goes out of scope.
    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty bytes, so a comparison with expected content
    // fails instead of crashing.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir system;
    QTemporaryDir user;
    QDate day{2026, 12, 14};
};

} // namespace wj::payout::test
