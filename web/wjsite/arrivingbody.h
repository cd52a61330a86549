#pragma once

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace wjweb::host {

// A request body that takes memory only as its bytes arrive: a declared length or an announced
// chunk reserves nothing ahead, so a client that only declares holds nothing. Every growth of its
// buffer is first allowed by `grow` (the host's budget), before the memory is taken.
struct ArrivingBody
{
    struct value_type
    {
        std::string bytes;
        // Asked for `more` bytes of buffer; false stops the read with http::error::body_limit.
        std::function<bool(std::uint64_t more)> grow;
    };

    static std::uint64_t size(const value_type& body) { return body.bytes.size(); }

    class reader
    {
    public:
        template<bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : m_body(body)
        {
        }

        void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec)
        {
            m_declared = length;
            ec = {};
        }

        template<class Buffers>
        std::size_t put(const Buffers& buffers, boost::beast::error_code& ec)
        {
            std::string& bytes = m_body.bytes;
            const std::size_t extra = boost::beast::buffer_bytes(buffers);
            const std::size_t size = bytes.size();
            if (extra > bytes.max_size() - size) {
                ec = boost::beast::http::error::buffer_overflow;
                return 0;
            }
            if (size + extra > m_reserved) {
                // Doubling keeps the copies few; a declared length caps the buffer at itself.
                std::uint64_t want = std::max<std::uint64_t>({size + extra, 2 * m_reserved, kFirstBytes});
                if (m_declared)
                    want = std::max<std::uint64_t>(size + extra, std::min(want, *m_declared));
                if (m_body.grow && !m_body.grow(want - m_reserved)) {
                    ec = boost::beast::http::error::body_limit;
                    return 0;
                }
                // A fresh string gets exactly what it reserves; a growing one may get more.
                std::string grown;
                grown.reserve(static_cast<std::size_t>(want));
                grown.append(bytes);
                bytes.swap(grown);
                m_reserved = want;
            }
            bytes.resize(size + extra);
            char* to = bytes.data() + size;
            for (const auto b : boost::beast::buffers_range_ref(buffers)) {
                std::memcpy(to, b.data(), b.size());
                to += b.size();
            }
            ec = {};
            return extra;
        }

        void finish(boost::beast::error_code& ec) { ec = {}; }

    private:
        static constexpr std::uint64_t kFirstBytes = 4096;
        value_type& m_body;
        boost::optional<std::uint64_t> m_declared;
        std::uint64_t m_reserved = 0;
    };
};

} // namespace wjweb::host
