#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QTimer;

namespace wj::shell {

// The wait message: painted first, then its timer loads the heavy window the
// job names, so the operator sees something while the load blocks.
class frmMessage : public QDialog
{
    Q_OBJECT

public:
    // runJob gets the way to close the message; the job calls it before it
    // shows anything modally after its window.
    using JobRunner = std::function<void(const std::function<void()>& closeMessage)>;

    frmMessage(int giMsgMode, JobRunner runJob, const QString& appPath = {}, QWidget* parent = nullptr);

    int giMsgMode() const { return m_mode; }
    QTimer* t1() const { return m_t1; }
    // The timer's work, also callable when the message is never shown.
    void t1_Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_mode;
    JobRunner m_runJob;
    QLabel* m_animation = nullptr;
    QLabel* m_lblMsg = nullptr;
    QTimer* m_t1 = nullptr;
    bool m_ran = false;
};

} // namespace wj::shell
