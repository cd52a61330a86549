/*
 * Builds the column list of a signature sheet and writes it back. load() turns the account's items
 * into two linked lists: the entries offered for ticking, and the full order, in which an offered
 * item holds the index of its entry. rows() reads the ticks through those indexes when it is
 * called, and confirm() stores what it returns. Entries may therefore be ticked after load(), but
 * not moved, added or removed.
 */
#include "reports/tables/signaturecolumns.h"

#include "reports/manager/tabledefinitions.h"

#include <QSet>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kNetPay = u"实发合计"_s;
} // namespace

SignatureColumns::SignatureColumns(SheetStore& store, TableDefinitions& definitions, QString category,
                                   shell::AuthList items)
    : m_store(store)
    , m_definitions(definitions)
    , m_category(std::move(category))
    , m_items(std::move(items))
{
}

Status SignatureColumns::load(const QStringList& gridCaptions)
{
    m_entries.clear();
    m_listed.clear();
    const Result<QList<SheetItem>> items = m_store.items();
    if (!items.ok())
        return items.error();
    // What the operator cannot see he cannot untick: the sheet's own columns say which of those it has.
    const Result<QList<WjbColumn>> stored = m_definitions.columns(m_category, 1);
    if (!stored.ok())
        return stored.error();
    QSet<QString> storedTitles;
    for (const WjbColumn& c : *stored)
        storedTitles.insert(c.title.trimmed());
    QSet<QString> captions;
    for (const QString& c : gridCaptions)
        captions.insert(c.trimmed());

    for (const SheetItem& item : *items) {
        const QString name = item.name.trimmed();
        // rows() appends this column itself, so taking it as an item too would put it on the sheet
        // twice.
        if (name == kNetPay)
            continue;
        if (!m_items.contains(item.id)) {
            if (storedTitles.contains(name))
                m_listed.append({name, item.length, -1});
            continue;
        }
        // The index is read before the append below, so it is the place the entry is about to get:
        // with B unseen but stored, A, B, C are listed with 0, -1, 1.
        m_listed.append({name, item.length, int(m_entries.size())});
        m_entries.append({name, item.length, captions.contains(name)});
    }
    return {};
}

QList<SheetTitleRow> SignatureColumns::rows() const
{
    const QVariant noExpression(QMetaType(QMetaType::QString));
    QList<SheetTitleRow> out{{u"人员编号"_s, u"人员编号"_s}, {u"姓名"_s, u"姓名"_s}};
    for (const Listed& l : m_listed)
        if (l.entry < 0 || m_entries[l.entry].ticked)
            out.append({l.name, l.name, l.length});
    out.append({kNetPay, kNetPay});
    out.append({u"签名"_s, noExpression});
    return out;
}

Status SignatureColumns::confirm()
{
    return m_store.replaceSignatureColumns(m_category, rows());
}

QString SignatureColumns::failedText(const QString& reason)
{
    return u"设置显示列失败："_s + u'\n' + reason;
}

} // namespace wj::reports
