#pragma once

#include "export.h"
#include "pagecontext.h"

#include <string>
#include <utility>
#include <vector>

namespace wjweb {

struct MailMessage
{
    std::string to;       // the one recipient
    std::string replyTo;  // optional: the visitor's own address
    std::string subject;
    std::string htmlBody;
    std::vector<std::pair<std::string, std::string>> headers; // priority and the like
};

struct MailOutcome
{
    enum Kind
    {
        Sent,
        Refused,       // nothing was sent: a bad header or address, or no account; no connection made
        Failed,        // the server or the connection did not take the mail
    };
    // What was wrong, for the sender's message; `reason` has the details for the log.
    enum class Problem
    {
        None,
        NoAccount,
        Settings,  // the configured sender or server address is unusable
        Recipient, // no valid address, or more than one
        ReplyTo,
        Content,          // a line break in a header, a text that is no UTF-8
        RecipientRefused, // the server would not take the recipient
        LoginRefused,     // the server would not take the account's login
        Unreachable,      // no connection to the server, or it did not answer in time
        Server,           // any other refusal of the server's
    };
    Kind kind = Failed;
    std::string reason; // for the log: what was wrong, or the server's answer; never the password
    Problem problem = Problem::Server;
};

// Sends mails through the configured account, over libcurl's SMTP: From is always the account's
// sender; TLS (smtps, or STARTTLS required) unless the server is on this machine.
class WJDLL_EXPORT SmtpMailer
{
public:
    explicit SmtpMailer(MailSettings settings) : m_settings(std::move(settings)) {}

    MailOutcome send(const MailMessage& message) const;

    // The whole message as it goes on the wire (CRLF lines, base64 body), or "" with `reason` (and
    // `problem`, when asked) set when a field cannot go into a header.
    std::string compose(const MailMessage& message, std::string& reason,
                        MailOutcome::Problem* problem = nullptr) const;

private:
    MailSettings m_settings;
};

} // namespace wjweb
