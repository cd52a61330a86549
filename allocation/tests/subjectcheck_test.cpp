/*
 * Runs each typed text through both subject checks, the one for a grid cell and the one for a
 * dialog's box, against one shared lookup, and compares the verdict and the resolved code. The two
 * agree except on blank text, which the box accepts, and on sixteen bytes, which the box calls too
 * long and the cell unknown.
 */
#include "allocation/subjectcheck.h"

#include <QHash>

#include <gtest/gtest.h>

namespace wj::allocation {
namespace {

using namespace Qt::Literals::StringLiterals;
using V = SubjectVerdict;

TEST(SubjectCheck, CellsAndTheDialogsBoxesResolveAndRefuseAlike)
{
    const QHash<QString, QString> codes = {
        {u"221102"_s, u"221102"_s}, {u"职工福利"_s, u"221102"_s}, {u"2211"_s, u"2211"_s},
        {u"100201"_s, u"100201"_s}, {u"工行存款"_s, u"100201"_s}, {u"一二三四五六七8"_s, u"221102"_s},
    };
    SubjectLookup lookup;
    // Codes and names are keys of one table, so either form resolves to the code; a text that is
    // no key gives an empty string, which is how 9999 ends as Unknown.
    lookup.subjectName = [&](const QString& text) { return codes.value(text.trimmed()); };
    lookup.isEndSubject = [](const QString& code) { return code != u"2211"_s; };
    lookup.isControlled = [](const QString& code) { return code == u"100201"_s; };

    struct Case
    {
        QString typed;
        SubjectVerdict cell;
        SubjectVerdict box;
        QString code;
    };
    const Case cases[] = {
        {u"221102"_s, V::Accepted, V::Accepted, u"221102"_s},
        {u"职工福利"_s, V::Accepted, V::Accepted, u"221102"_s},
        {u"2211"_s, V::NotDetail, V::NotDetail, u"2211"_s},
        // Controlled by code and by name: the resolved code is asked.
        {u"100201"_s, V::Controlled, V::Controlled, u"100201"_s},
        {u"工行存款"_s, V::Controlled, V::Controlled, u"100201"_s},
        {u"9999"_s, V::Unknown, V::Unknown, {}},
        {u"   "_s, V::Blank, V::Accepted, {}},
        {u""_s, V::Blank, V::Accepted, {}},
        // Fifteen bytes pass the dialog's length check, sixteen do not.
        {u"一二三四五六七8"_s, V::Accepted, V::Accepted, u"221102"_s},
        {u"一二三四五六七八"_s, V::Unknown, V::TooLong, {}},
    };
    for (const Case& c : cases) {
        const SubjectCheck cell = checkCellSubject(c.typed, lookup);
        const SubjectCheck box = checkBoxSubject(c.typed, lookup);
        EXPECT_EQ(cell.verdict, c.cell) << c.typed.toStdString();
        EXPECT_EQ(box.verdict, c.box) << c.typed.toStdString();
        if (c.cell != V::Blank && c.cell != V::Unknown) {
            EXPECT_EQ(cell.code, c.code) << c.typed.toStdString();
        }
        // A blank box is Accepted, so its code is compared too and must be empty; a blank cell
        // skips the comparison above.
        if (c.box != V::TooLong && c.box != V::Unknown) {
            EXPECT_EQ(box.code, c.code) << c.typed.toStdString();
        }
    }
}

} // namespace
} // namespace wj::allocation
