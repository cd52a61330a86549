#pragma once

#include "payout/banklayout.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace wj::payout {

// The state of the method dialog's controls and their rules, without widgets:
// the type options, six boxes (four with a combo) and the account pad combo.
// The dialog mirrors this state and forwards each click to it.
class FileMethodForm
{
public:
    enum Box { Dot = 0, Grouping = 1, TextFill = 2, NumberFill = 3, Separator = 4, Quote = 5 };
    struct BoxState
    {
        bool ticked = false;
        bool enabled = true;
        int combo = 0;          // position, -1 for none
        bool comboEnabled = false;
        friend bool operator==(const BoxState&, const BoxState&) = default;
    };

    static QStringList comboEntries(Box box);
    static QString caption(Box box);

    // The stored row of the bank in use (none: TXT defaults) and its iBw.
    void load(const std::optional<BankMethod>& stored, int iBw);

    int fileType() const { return m_type; }
    const BoxState& box(Box b) const { return m_boxes[b]; }
    int padDirection() const { return m_pad; } // -1 none, 0 left, 1 right
    bool padEnabled() const { return m_padEnabled; }

    // Choosing a type shows the stored settings when the stored row has that type, else its defaults.
    void chooseType(int type);
    void restoreDefaults();
    void setTicked(Box b, bool ticked);
    void setCombo(Box b, int position);
    void setPadDirection(int position);

    // What a save writes: the row, codes of unticked options kept from the stored row.
    BankMethod toMethod() const;
    int iBw() const { return m_pad < 0 ? 0 : m_pad; }

private:
    void defaults(int type);
    void showStored(const BankMethod& m);
    void applyRules();

    std::optional<BankMethod> m_stored;
    int m_type = BankMethod::Txt;
    std::array<BoxState, 6> m_boxes{};
    int m_pad = 0;
    bool m_padEnabled = true;
};

} // namespace wj::payout
