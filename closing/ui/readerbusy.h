#pragma once

#include "closing/sourceprogram.h"
#include "platform/ui/windowhold.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace wj::closing {

// The busy indicator of a read of a source file: the hourglass on the window
// that asked and a small window over it, modal so that nothing else starts
// meanwhile, whose 取消 ends the reader. Shown from the reader's start to its
// end; the window behind it keeps painting and answering.
class frmJkReading final : public QDialog, public ReaderWatch
{
    Q_OBJECT

public:
    explicit frmJkReading(QWidget* owner);

    QPushButton* cmdCancel() const { return m_cancel; }

    // ReaderWatch
    void begin(std::function<void()> stop) override;
    void end() override;

protected:
    void reject() override;

private:
    QWidget* m_owner;
    // The reader's loop returns into the window that asked.
    std::optional<ui::WindowHold> m_hold;
    QLabel* m_label;
    QPushButton* m_cancel;
    std::function<void()> m_stop;
};

} // namespace wj::closing
