/*
 * Maps a field kind to its refused characters and judges each edit against them and then the byte
 * limit, never answering Intermediate.
 */
#include "personnel/ui/fieldvalidator.h"

#include "platform/text/gbktext.h"

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

QString FieldValidator::refused(Kind kind)
{
    const QString fullWidth = u"｀～！·＃￥％…—＊（）＋－＝｜、｛｝［］：“；‘”’《》？，。／"_s;
    const QString number = u"`~!@#$%^&*()_+|-=\\{[]}:;'\",.<>?/"_s + fullWidth;
    switch (kind) {
    case Kind::Number:
        return number;
    case Kind::Name:
        return QString(number).remove(u'.');
    case Kind::Account:
        return QString(number).remove(u'*').remove(u'_').remove(u'-');
    case Kind::Additional:
        // Unlike the other sets this one lets @, the full stop, the slash and the full-width marks
        // through.
        return u"`~!#$%^&*()_+|-=\\{[]}:;'\",<>?"_s;
    case Kind::Free:
        break;
    }
    return {};
}

FieldValidator::FieldValidator(Kind kind, int maxBytes, QObject* parent)
    : QValidator(parent)
    , m_refused(refused(kind))
    , m_maxBytes(maxBytes)
{}

QValidator::State FieldValidator::validate(QString& input, int& /*pos*/) const
{
    for (const QChar c : input)
        if (m_refused.contains(c))
            return Invalid;
    // A limit of 0 leaves only empty text acceptable; with 4, two double-byte characters fit and a
    // third is refused.
    if (m_maxBytes >= 0 && text::ansiLen(input) > m_maxBytes)
        return Invalid;
    return Acceptable;
}

} // namespace wj::personnel
