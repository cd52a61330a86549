#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace wj {

// A list of rows whose values are read a page at a time, when a row of the
// page is first asked for: a list of many rows costs the rows shown, not all
// of them. The loader answers the rows of one page; a row it leaves out reads
// as a default row. Rows never move once read, so references stay valid.
// Copies share the rows read and the changes made to them.
template <typename Row>
class PagedRows
{
public:
    // Rows first … first + count − 1, in order.
    using Loader = std::function<QList<Row>(qsizetype first, qsizetype count)>;
    static constexpr qsizetype kDefaultPage = 200;

    PagedRows()
        : d(std::make_shared<Data>())
    {}
    // Rows already in memory.
    PagedRows(const QList<Row>& rows, qsizetype page = kDefaultPage)
        : d(std::make_shared<Data>())
    {
        d->size = rows.size();
        d->page = std::max<qsizetype>(1, page);
        d->pages.resize(pageCount());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            auto& p = d->pages[static_cast<size_t>(i / d->page)];
            if (!p)
                p = std::make_unique<std::vector<Row>>();
            p->push_back(rows[i]);
        }
    }
    // size rows read by the loader when asked for.
    PagedRows(qsizetype size, Loader loader, qsizetype page = kDefaultPage)
        : d(std::make_shared<Data>())
    {
        d->size = size;
        d->page = std::max<qsizetype>(1, page);
        d->loader = std::move(loader);
        d->pages.resize(pageCount());
    }

    qsizetype size() const { return d->size; }
    bool isEmpty() const { return d->size == 0; }
    qsizetype pageSize() const { return d->page; }
    const Row& at(qsizetype i) const { return slot(i); }
    const Row& operator[](qsizetype i) const { return slot(i); }
    Row value(qsizetype i) const { return i >= 0 && i < size() ? slot(i) : Row(); }
    const Row& constFirst() const { return slot(0); }
    const Row& constLast() const { return slot(size() - 1); }
    // Row i to change in memory.
    Row& edit(qsizetype i) { return slot(i); }
    // Whether row i has been read (or was given in memory).
    bool isRead(qsizetype i) const
    {
        return i >= 0 && i < size() && d->pages[static_cast<size_t>(i / d->page)] != nullptr;
    }
    // Every row, read as needed.
    QList<Row> toList() const
    {
        QList<Row> out;
        out.reserve(size());
        for (qsizetype i = 0; i < size(); ++i)
            out.append(slot(i));
        return out;
    }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = const Row*;
        using reference = const Row&;
        const_iterator(const PagedRows* rows, qsizetype i)
            : m_rows(rows)
            , m_i(i)
        {}
        reference operator*() const { return m_rows->at(m_i); }
        pointer operator->() const { return &m_rows->at(m_i); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const PagedRows* m_rows;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Data
    {
        qsizetype size = 0;
        qsizetype page = kDefaultPage;
        Loader loader;
        std::vector<std::unique_ptr<std::vector<Row>>> pages;
    };

    size_t pageCount() const { return static_cast<size_t>((d->size + d->page - 1) / d->page); }

    Row& slot(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < size());
        auto& p = d->pages[static_cast<size_t>(i / d->page)];
        if (!p) {
            const qsizetype first = i / d->page * d->page;
            const qsizetype count = std::min(d->page, d->size - first);
            QList<Row> read = d->loader ? d->loader(first, count) : QList<Row>();
            auto rows = std::make_unique<std::vector<Row>>();
            rows->reserve(static_cast<size_t>(count));
            for (qsizetype k = 0; k < count; ++k)
                rows->push_back(k < read.size() ? std::move(read[k]) : Row());
            p = std::move(rows);
        }
        return (*p)[static_cast<size_t>(i % d->page)];
    }

    std::shared_ptr<Data> d;
};

} // namespace wj
