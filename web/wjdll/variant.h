#pragma once

#include "export.h"

#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace wjweb {

// Anything a page can hold in a property, a session key or an argument that is an object
// (a recordset, a file stream); Nothing is a Variant holding a null reference.
class WJDLL_EXPORT VariantObject
{
public:
    virtual ~VariantObject();
};

// The component's value: Empty, Boolean, number, text (UTF-8) or an object reference.
class WJDLL_EXPORT Variant
{
public:
    using Object = std::shared_ptr<VariantObject>;

    Variant() = default;
    Variant(bool b) : m_value(b) {}
    Variant(int n) : m_value(static_cast<double>(n)) {}
    Variant(long long n) : m_value(static_cast<double>(n)) {}
    Variant(double n) : m_value(n) {}
    Variant(std::string s) : m_value(std::move(s)) {}
    Variant(std::string_view s) : m_value(std::string(s)) {}
    Variant(const char* s) : m_value(std::string(s)) {}
    Variant(Object o) : m_value(std::move(o)) {}

    static Variant nothing() { return Variant(Object()); }

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isNumber() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return std::holds_alternative<std::string>(m_value); }
    bool isObject() const { return std::holds_alternative<Object>(m_value); }
    bool isNothing() const { return isObject() && !std::get<Object>(m_value); }

    // As the pages' script language converts: Empty is "", Booleans are "True"/"False", whole
    // numbers are written without a decimal point, an object is "".
    std::string toText() const;
    const Object& object() const;

    // A whole number written as a number or as a text of digits (optional sign); nothing else.
    bool toInteger(long long& out) const;

    bool operator==(const Variant& other) const = default;

private:
    std::variant<std::monostate, bool, double, std::string, Object> m_value;
};

} // namespace wjweb
