/*
 * Holds the choices of the bank file method form and converts them from and to a stored
 * BankMethod. load keeps the stored row and picks a type, chooseType fills the boxes from that row
 * or from the type's defaults, and applyRules then derives what is enabled. Later clicks change
 * single boxes through the setters, and toMethod builds the row to save. Combo positions count
 * from 0 while stored codes count from 1, and the tables here are indexed in the order of Box.
 */
#include "payout/filemethodform.h"

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;

QStringList FileMethodForm::comboEntries(Box box)
{
    switch (box) {
    case TextFill:
    case NumberFill:
        return {u"空格"_s, u"0"_s};
    case Separator:
        return {u"逗号"_s, u"竖线"_s, u"空格 + Tab"_s};
    case Quote:
        return {u"双引号"_s};
    // Dot and Grouping have no combo; the empty list makes defaults() set their position to -1,
    // which keeps comboEnabled false.
    default:
        return {};
    }
}

QString FileMethodForm::caption(Box box)
{
    static const QString captions[] = {u"数值型是否输出小数点"_s, u"数值型是否要千位分隔符"_s, u"字符型补位符"_s,
                                       u"数值型补位符"_s,         u"项目间分隔符"_s,           u"括项目的符号"_s};
    return captions[box];
}

void FileMethodForm::defaults(int type)
{
    // {ticked, enabled} per box, by type.
    struct Default
    {
        bool ticked;
        bool enabled;
    };
    static const Default txt[] = {{false, true}, {false, true}, {true, false},
                                  {true, false}, {false, true}, {false, false}};
    static const Default dat[] = {{true, false}, {false, true}, {false, true},
                                  {false, true}, {true, false}, {true, false}};
    static const Default dbf[] = {{true, false},  {false, false}, {false, false},
                                  {false, false}, {false, false}, {false, false}};
    const Default* d = type == BankMethod::Dat ? dat : type == BankMethod::Dbf ? dbf : txt;
    for (int b = 0; b < 6; ++b) {
        m_boxes[b].ticked = d[b].ticked;
        m_boxes[b].enabled = d[b].enabled;
        m_boxes[b].combo = comboEntries(Box(b)).isEmpty() ? -1 : 0;
    }
}

void FileMethodForm::showStored(const BankMethod& m)
{
    // The defaults supply the enabled flags, which the row does not hold; the ticks and combos are
    // then overwritten from the row.
    defaults(m.fileType);
    const bool ticked[] = {m.dot, m.grouping, m.textFill, m.numberFill, m.separator, m.quote};
    const int codes[] = {0, 0, m.textFillCode, m.numberFillCode, m.separatorCode, 1};
    for (int b = 0; b < 6; ++b) {
        m_boxes[b].ticked = ticked[b];
        const qsizetype entries = comboEntries(Box(b)).size();
        if (entries == 0)
            continue;
        const int position = codes[b] - 1;
        // Separator code 3 selects position 2. Code 0, or code 4 with only three entries, falls
        // back to position 0, as does an unticked option.
        m_boxes[b].combo = ticked[b] && position >= 0 && position < entries ? position : 0;
    }
    // The same lock that setTicked applies while Grouping is ticked, needed here because the boxes
    // are filled without going through it.
    if (m.fileType == BankMethod::Txt && m.grouping)
        m_boxes[Dot].enabled = false;
}

void FileMethodForm::applyRules()
{
    for (BoxState& b : m_boxes)
        b.comboEnabled = b.ticked && b.combo >= 0;
    switch (m_type) {
    case BankMethod::Txt:
        m_padEnabled = true;
        if (m_pad < 0)
            m_pad = 0;
        break;
    case BankMethod::Dat:
        // For Dat the pad direction belongs to the character fill, so without that tick there is
        // none; Txt has a direction whatever its boxes say.
        m_padEnabled = m_boxes[TextFill].ticked;
        if (!m_padEnabled)
            m_pad = -1;
        break;
    default:
        m_padEnabled = false;
        m_pad = -1;
        break;
    }
}

void FileMethodForm::load(const std::optional<BankMethod>& stored, int iBw)
{
    m_stored = stored;
    m_pad = iBw == 1 ? 1 : 0;
    int type = stored ? stored->fileType : BankMethod::Txt;
    if (type != BankMethod::Dat && type != BankMethod::Dbf)
        type = BankMethod::Txt;
    chooseType(type);
}

void FileMethodForm::chooseType(int type)
{
    m_type = type;
    // A Dbf row shows the defaults even when it is the stored one. Because the row is kept,
    // switching to another type and back brings its settings up again.
    if (m_stored && m_stored->fileType == type && type != BankMethod::Dbf)
        showStored(*m_stored);
    else
        defaults(type);
    applyRules();
}

void FileMethodForm::restoreDefaults()
{
    defaults(m_type);
    applyRules();
}

void FileMethodForm::setTicked(Box b, bool ticked)
{
    m_boxes[b].ticked = ticked;
    m_boxes[b].comboEnabled = ticked && m_boxes[b].combo >= 0;
    if (b == TextFill) {
        m_padEnabled = ticked && m_type != BankMethod::Dbf;
        if (!ticked)
            m_pad = -1;
    }
    // Thousands separators force the decimal point on. Unticking releases the Dot box only for
    // Txt, since its state is fixed for the other types, and leaves it ticked.
    if (b == Grouping) {
        if (ticked) {
            m_boxes[Dot].ticked = true;
            m_boxes[Dot].enabled = false;
        } else {
            m_boxes[Dot].enabled = m_type == BankMethod::Txt;
        }
    }
}

void FileMethodForm::setCombo(Box b, int position)
{
    if (position >= 0 && position < comboEntries(b).size())
        m_boxes[b].combo = position;
}

void FileMethodForm::setPadDirection(int position)
{
    m_pad = position == 0 || position == 1 ? position : -1;
}

BankMethod FileMethodForm::toMethod() const
{
    // Starting from the stored row preserves the fields this form does not set and the codes of
    // unticked options.
    BankMethod m = m_stored.value_or(BankMethod{});
    if (!m_stored) {
        m.textFillCode = m.numberFillCode = m.separatorCode = m.quoteCode = 0;
    }
    m.fileType = m_type;
    m.dot = m_boxes[Dot].ticked;
    m.grouping = m_boxes[Grouping].ticked;
    const auto option = [&](Box b, bool& flag, int& code) {
        flag = m_boxes[b].ticked;
        // Position 2 is saved as code 3, the reverse of showStored; Quote has a single entry and
        // so a fixed code.
        if (flag)
            code = b == Quote ? 1 : m_boxes[b].combo + 1;
    };
    option(TextFill, m.textFill, m.textFillCode);
    option(NumberFill, m.numberFill, m.numberFillCode);
    option(Separator, m.separator, m.separatorCode);
    option(Quote, m.quote, m.quoteCode);
    return m;
}

} // namespace wj::payout
