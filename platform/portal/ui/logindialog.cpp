/*
 * Collects six login fields, hands them to a PortalLogin object and turns its answer into a dialog
 * result. The constructor builds and fills the fields, and the OK button runs tryLogin, which may
 * be repeated until a login succeeds or the operator cancels. runLoginDialog reduces one showing
 * to a bool, and installLoginDialog registers it with PortalLogin as the window to call. The
 * dialog keeps only a reference to the login object, which must outlive it.
 */
#include "platform/portal/ui/logindialog.h"

#include "platform/portal/portallogin.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/messageservice.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

LoginDialog::LoginDialog(PortalLogin& login, const QString& subsystem, QWidget* parent)
    : QDialog(parent)
    , m_login(login)
    , m_subsystem(subsystem)
{
    setObjectName(u"LoginDialog"_s);
    setWindowTitle(u"登录"_s);

    // Each field gets the dialog as parent, which owns it, and an object name by which it can be
    // found.
    const auto field = [this](const QString& name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        return edit;
    };
    m_server = field(u"txtServer"_s);
    m_server->setPlaceholderText(u"数据文件夹或 postgresql:// 地址，空为本机默认"_s);
    // The hint says what the field takes: it shows whole.
    m_server->setMinimumWidth(ui::textWidth(*m_server, m_server->placeholderText()));
    m_user = field(u"txtUser"_s);
    m_password = field(u"txtPassword"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_account = field(u"txtAccount"_s);
    m_year = field(u"txtYear"_s);
    m_date = field(u"txtDate"_s);
    m_date->setPlaceholderText(u"yyyy-mm-dd"_s);

    // The password is left out here, so it has to be typed again even when someone is logged in.
    if (login.isLoggedIn()) {
        m_server->setText(login.ServerName());
        m_user->setText(login.UserId());
        m_account->setText(login.AccId());
        m_year->setText(login.AccYear());
        m_date->setText(login.LoginDate().toString(u"yyyy-MM-dd"_s));
    } else {
        // Without a login, year and date both come from one reading of the clock, so they agree
        // even around midnight at the turn of the year.
        const QDate today = QDate::currentDate();
        m_year->setText(QString::number(today.year()));
        m_date->setText(today.toString(u"yyyy-MM-dd"_s));
    }

    m_message = new QLabel(this);
    m_message->setObjectName(u"lblMessage"_s);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(u"color: #b00020"_s);

    auto* form = new QFormLayout;
    form->addRow(u"服务器："_s, m_server);
    form->addRow(u"操作员："_s, m_user);
    form->addRow(u"密码："_s, m_password);
    form->addRow(u"账套："_s, m_account);
    form->addRow(u"会计年度："_s, m_year);
    form->addRow(u"登录日期："_s, m_date);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setText(u"确定"_s);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(u"cmdCancel"_s);
    cancel->setText(u"取消"_s);
    // Goes to tryLogin and not to accept, so that a click alone cannot close the window as
    // accepted.
    connect(m_ok, &QPushButton::clicked, this, &LoginDialog::tryLogin);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);

    (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
}

// Checks only that an operator name is present; the fields then go to Login as they were typed,
// and a refusal comes back through ErrText. An empty server field is passed on as well.
void LoginDialog::tryLogin()
{
    // Six empty fields would ask the login object for this very window again.
    if (m_user->text().trimmed().isEmpty()) {
        m_message->setText(u"请输入操作员。"_s);
        m_user->setFocus();
        return;
    }
    const bool ok = m_login.Login(m_subsystem, m_account->text(), m_year->text(), m_user->text(),
                                  m_password->text(), m_date->text(), m_server->text());
    // Emptied before the result is looked at, so that neither outcome leaves the password in the
    // box.
    m_password->clear();
    if (ok) {
        m_message->clear();
        accept();
        return;
    }
    // Replaces the text of an earlier attempt; the other fields keep their contents, so only the
    // password must be entered again.
    m_message->setText(m_login.ErrText());
    m_password->setFocus();
}

bool runLoginDialog(PortalLogin& login, const QString& subsystem, QWidget* parent)
{
    LoginDialog dialog(login, subsystem, parent);
    // Cancelling or closing the window gives a result other than Accepted and so counts as not
    // logged in.
    return ui::MessageService::current().exec(dialog) == QDialog::Accepted;
}

void installLoginDialog()
{
    // The callback has no parent to pass on, so a window opened this way uses the default null
    // parent.
    PortalLogin::setLoginDialog(
        [](PortalLogin& login, const QString& subsystem) { return runLoginDialog(login, subsystem); });
}

} // namespace wj::portal
