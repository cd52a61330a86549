#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wj::portal {

class PortalLogin;

// The portal's login window. "确定" logs in through the login object and
// closes only on success; a refusal is shown in the window and the password box
// is emptied. The fields start from the current login, when there is one.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(PortalLogin& login, const QString& subsystem, QWidget* parent = nullptr);

private:
    void tryLogin();

    PortalLogin& m_login;
    QString m_subsystem;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_year = nullptr;
    QLineEdit* m_date = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_ok = nullptr;
};

// Shows the login window (through the message service, so that tests can drive
// it) and returns whether the operator logged in.
bool runLoginDialog(PortalLogin& login, const QString& subsystem, QWidget* parent = nullptr);
// Makes six empty login fields show this window.
void installLoginDialog();

} // namespace wj::portal
