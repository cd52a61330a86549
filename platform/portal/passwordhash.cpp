/*
 * Hashes and checks passwords with libsodium's crypto_pwhash_str. The resulting string carries its
 * own salt and cost limits, so verification needs no cost setting, and a change through
 * setPasswordHashCost affects only hashes made afterwards.
 */
#include "platform/portal/passwordhash.h"

#include <QByteArray>

#include <sodium.h>

#include <atomic>
#include <mutex>

namespace wj::portal {

namespace {

std::atomic<HashCost> g_cost{HashCost::Interactive};

bool ensureSodium()
{
    // The static initialiser runs once even with concurrent callers. sodium_init returns 1 when
    // the library was already initialised, so only a negative result is a failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// The UTF-8 copy of a password is wiped as soon as it has been used.
class SecretBytes
{
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    // A copy would share the QByteArray's buffer; the non-const data() in the destructor would
    // then detach and wipe a duplicate instead of the shared bytes.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

QString hashWithCost(const QString& password, HashCost cost)
{
    if (!ensureSodium())
        return {};
    const bool minimal = cost == HashCost::Minimal;
    const unsigned long long ops = minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    const SecretBytes secret(password);
    // Fails mostly when the memory for the hash cannot be had. The empty result is one
    // verifyPassword rejects.
    if (crypto_pwhash_str(out, secret.data(), secret.size(), ops, mem) != 0)
        return {};
    return QString::fromLatin1(out);
}

} // namespace

void setPasswordHashCost(HashCost cost)
{
    g_cost = cost;
}

HashCost passwordHashCost()
{
    return g_cost;
}

QString hashPassword(const QString& password)
{
    return hashWithCost(password, g_cost);
}

bool verifyPassword(const QString& hash, const QString& password)
{
    if (!ensureSodium() || hash.isEmpty())
        return false;
    const QByteArray encoded = hash.toLatin1();
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(encoded.constData(), secret.data(), secret.size()) == 0;
}

// Runs a full verification at the current cost and drops the result, so a caller without a stored
// hash can spend about the same time as on a real check.
void verifyAgainstDecoy(const QString& password)
{
    // One decoy per cost, made on first need with a throw-away secret.
    if (!ensureSodium())
        return;
    static std::mutex lock;
    static QString decoys[2];
    const HashCost cost = g_cost;
    QString decoy;
    {
        // Held while the decoy is made, so threads do not make it twice; the slow verification
        // runs on a copy after the lock is released.
        const std::lock_guard<std::mutex> guard(lock);
        QString& slot = decoys[cost == HashCost::Minimal ? 1 : 0];
        if (slot.isEmpty())
            slot = hashWithCost(QString::number(randombytes_random()), cost);
        decoy = slot;
    }
    verifyPassword(decoy, password);
}

} // namespace wj::portal
