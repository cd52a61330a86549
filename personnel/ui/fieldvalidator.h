#pragma once

#include <QString>
#include <QValidator>

namespace wj::personnel {

// A field of the person card: characters it refuses, typed or pasted, and a limit
// in GBK bytes (negative for none), so that a double-byte character counts two.
class FieldValidator final : public QValidator
{
public:
    enum class Kind
    {
        Number,
        Name,
        Account,
        Additional,
        Free,
    };

    FieldValidator(Kind kind, int maxBytes, QObject* parent = nullptr);

    void setMaxBytes(int bytes) { m_maxBytes = bytes; }
    int maxBytes() const { return m_maxBytes; }
    State validate(QString& input, int& pos) const override;

    static QString refused(Kind kind);

private:
    QString m_refused;
    int m_maxBytes = 0;
};

} // namespace wj::personnel
