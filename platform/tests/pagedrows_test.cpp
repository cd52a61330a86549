#include "platform/core/pagedrows.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

struct Row
{
    QString key;
    int value = 0;
};

// Ten rows in pages of four: the loader is asked once per page, only for the
// pages of the rows asked for, and answers each row at its place; a page it
// answers short of leaves default rows.
TEST(PagedRows, ReadsEachPageOnceWhenOneOfItsRowsIsFirstAskedFor)
{
    QList<std::pair<qsizetype, qsizetype>> asked;
    wj::PagedRows<Row> rows(
        10,
        [&asked](qsizetype first, qsizetype count) {
            asked.append({first, count});
            QList<Row> out;
            for (qsizetype i = first; i < first + count && i < 9; ++i) // the tenth row is gone
                out.append({u"r"_s + QString::number(i), int(i) * 10});
            return out;
        },
        4);
    EXPECT_EQ(rows.size(), 10);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(rows.at(5).value, 50);
    EXPECT_EQ(rows[4].key, u"r4"_s);
    EXPECT_TRUE(rows.isRead(7));
    EXPECT_FALSE(rows.isRead(3));
    EXPECT_FALSE(rows.isRead(8));
    EXPECT_EQ(rows.constLast().key, QString());
    EXPECT_EQ(rows.at(8).key, u"r8"_s);
    EXPECT_EQ(rows.value(10).key, QString());
    EXPECT_EQ((asked), (QList<std::pair<qsizetype, qsizetype>>{{4, 4}, {8, 2}}));

    QStringList seen;
    for (const Row& r : rows)
        seen << r.key;
    EXPECT_EQ(seen, (QStringList{u"r0"_s, u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s, u"r5"_s, u"r6"_s, u"r7"_s, u"r8"_s,
                                 QString()}));
    EXPECT_EQ(asked.size(), 3);
}

// A row changed through one copy is changed for every copy, and a reference
// taken to a row stays valid while other pages are read.
TEST(PagedRows, CopiesShareTheRowsReadAndTheirChanges)
{
    wj::PagedRows<Row> rows(
        7, [](qsizetype first, qsizetype count) { return QList<Row>(count, Row{u"x"_s, int(first)}); }, 2);
    const Row& kept = rows.at(0);
    wj::PagedRows<Row> copy = rows;
    copy.edit(0).value = 99;
    for (qsizetype i = 0; i < copy.size(); ++i)
        copy.at(i);
    EXPECT_EQ(kept.value, 99);
    EXPECT_EQ(rows.at(6).value, 6);

    const wj::PagedRows<Row> given(QList<Row>{{u"a"_s, 1}, {u"b"_s, 2}, {u"c"_s, 3}}, 2);
    EXPECT_TRUE(given.isRead(2));
    EXPECT_EQ(given.toList().size(), 3);
    EXPECT_EQ(given.constLast().key, u"c"_s);
    EXPECT_TRUE(wj::PagedRows<Row>().isEmpty());
}

} // namespace
