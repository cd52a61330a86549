/*
 * Turns the values a page holds into text, whole numbers or objects; a kind that does not fit
 * gives "", false or a null reference, never an exception for the wrong type.
 */
#include "variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace wjweb {

VariantObject::~VariantObject() = default;

std::string Variant::toText() const
{
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b ? "True" : "False";
    if (const auto* d = std::get_if<double>(&m_value)) {
        // 42.0 gives "42" and 0.5 goes on to %.15g. From 1e15 on, %.15g takes over with "1e+15".
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 1e15)
            return std::to_string(static_cast<long long>(*d));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (const auto* s = std::get_if<std::string>(&m_value))
        return *s;
    return {};
}

const Variant::Object& Variant::object() const
{
    static const Object none;
    if (const auto* o = std::get_if<Object>(&m_value))
        return *o;
    return none;
}

bool Variant::toInteger(long long& out) const
{
    if (const auto* d = std::get_if<double>(&m_value)) {
        // Up to 9e15, below 2^53, a double holds each whole number exactly.
        if (!std::isfinite(*d) || std::trunc(*d) != *d || std::fabs(*d) > 9e15)
            return false;
        out = static_cast<long long>(*d);
        return true;
    }
    if (const auto* s = std::get_if<std::string>(&m_value)) {
        const char* first = s->data();
        const char* last = first + s->size();
        // from_chars takes "-" but no "+".
        if (first != last && *first == '+')
            ++first;
        const auto [end, ec] = std::from_chars(first, last, out);
        // The whole text must be used up: "12a" returns false, though out is then already 12.
        return first != last && ec == std::errc() && end == last;
    }
    return false;
}

} // namespace wjweb
