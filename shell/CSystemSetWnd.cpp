/*
 * Runs the system settings popup, where a web page shows and saves four switches: start with the
 * desktop, automatic login, the cancel reminder and the tip check. runModal creates a new browser
 * for each opening and reads the current switches from the autostart entry, the user settings and
 * the saved accounts. When the page loads, bind pushes them into it as "1"/"0" strings. A page can
 * call saveSettings at any time: it writes autostart, the settings and the account list, and
 * closes the window only if all of them succeed.
 */
#include "shell/CSystemSetWnd.h"

#include "account/SavedAccountStore.h"
#include "account/UserSettings.h"
#include "browser/PageCalls.h"
#include "platform/Autostart.h"
#include "platform/ServiceConfig.h"
#include "platform/Trace.h"
#include "platform/gui/DpiScale.h"
#include "widgets/CTraButton.h"
#include "widgets/LoadPngImage.h"
#include "widgets/SkinFont.h"

#include <QPainter>

namespace shell {

namespace {
const QColor kFrameColour(161, 161, 161);
const QColor kTitleColour(235, 255, 255);
} // namespace

CSystemSetWnd::CSystemSetWnd(browser::BrowserRuntime& runtime, platform::Autostart& autostart, QString autostartCommand,
                             QString dataDir, std::shared_ptr<platform::PasswordVault> passwords,
                             std::function<User()> currentUser, double scale, QWidget* parent)
    : widgets::SkinnedDialog(parent)
    , m_runtime(runtime)
    , m_autostartEntry(autostart)
    , m_command(std::move(autostartCommand))
    , m_dataDir(std::move(dataDir))
    , m_store(m_dataDir + QStringLiteral("/UserInfo.json"), std::move(passwords))
    , m_currentUser(std::move(currentUser))
    , m_scale(scale)
    , m_close(new widgets::CTraButton(this))
    , m_font(widgets::SkinFont::withPixelSize(20, QFont::Bold))
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("系统设置"));
    // Esc closes the window as its close button does; Enter does nothing.
    setDroppedKeys({ Qt::Key_Return, Qt::Key_Enter });
    m_close->setObjectName(QStringLiteral("settingsClose"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    resize(px(565), px(390));
    m_close->LoadStateImages(155, 11);
    // At scale 1 the window is 565 wide, so the button starts at x = 545 and ends at 556.
    m_close->setGeometry(width() - px(20), px(7), px(11), px(15));
    widgets::LoadPngImage(m_header, 149);
}

CSystemSetWnd::~CSystemSetWnd() = default;

int CSystemSetWnd::px(int pixels) const
{
    return platform::DpiScale::scaled(pixels, m_scale);
}

QString CSystemSetWnd::supportNumber()
{
    return platform::ServiceConfig::supportNumber();
}

bool CSystemSetWnd::isAutostartOn() const
{
    // Only an exact match with this program's command counts as on. An entry with any other
    // command reads as off.
    return m_autostartEntry.command() == m_command;
}

bool CSystemSetWnd::setAutostart(bool on)
{
    // An entry the user may not change leaves things as they are, without a word.
    if (!m_autostartEntry.isWritable())
        return true;
    if (on)
        return m_autostartEntry.command() == m_command || m_autostartEntry.setCommand(m_command);
    return m_autostartEntry.remove();
}

void CSystemSetWnd::readSwitches()
{
    m_autostart = isAutostartOn() ? QStringLiteral("1") : QStringLiteral("0");
    const account::UserSettings settings(m_dataDir);
    m_tipCheck = settings.tipCheck() ? QStringLiteral("1") : QStringLiteral("0");
    m_cancelRemind = settings.cancelRemind() ? QStringLiteral("1") : QStringLiteral("0");
    m_store.load();
    // The automatic-login switch comes from the first saved account only. With no accounts,
    // m_autoLogin keeps its previous value.
    m_accounts = m_store.accounts();
    if (!m_accounts.isEmpty())
        m_autoLogin = m_accounts.first().isAutoLogin;
}

int CSystemSetWnd::runModal()
{
    // A new browser for every opening: the page binds the switches on its first load.
    delete m_handler;
    m_handler = new browser::ClientHandler(m_runtime, this);
    // At scale 1 the browser sits at (20, 45) with size 525 × 330, so it ends at 544, 374 inside
    // the 565 × 390 window.
    m_handler->createBrowser(this, QRect(px(20), px(45), px(545) - px(20), px(375) - px(45)),
                             platform::ServiceConfig::pageUrl(QLatin1String(platform::pages::kSettings)));
    // Read before exec starts the window's loop, so the switches are in place when the page's load
    // leads to bind.
    readSwitches();
    platform::Trace::event(QStringLiteral("settings-open"));
    const int result = exec();
    delete m_handler;
    platform::Trace::event(QStringLiteral("settings-closed"));
    return result;
}

void CSystemSetWnd::bind()
{
    if (!m_handler)
        return;
    // Does nothing without a handler. The switches are sent first, then the support number and
    // version text.
    m_handler->executeScript(browser::PageCalls::bindSet(m_autostart, m_autoLogin, m_cancelRemind, m_tipCheck));
    m_handler->executeScript(browser::PageCalls::getInfo(supportNumber(), platform::ServiceConfig::versionText()));
    platform::Trace::event(QStringLiteral("settings-bound"),
                           QStringLiteral("%1,%2,%3,%4").arg(m_autostart, m_autoLogin, m_cancelRemind, m_tipCheck));
}

QString CSystemSetWnd::saveFailedText()
{
    return QStringLiteral("设置保存失败，请检查磁盘空间后重试");
}

bool CSystemSetWnd::saveSettings(const QString& autostart, const QString& autoLogin, const QString& cancelRemind,
                                 const QString& tipCheck)
{
    // Saved while the window is closed (a page may save at any time): the switches and the
    // accounts are read first, so the save starts from what the files hold now.
    if (!isVisible())
        readSwitches();
    const bool startWithDesktop = autostart == QLatin1String("1");
    // Each step below puts its call before "&& saved". That way every write is still tried after
    // an earlier one has failed, and any single failure makes the result false.
    bool saved = setAutostart(startWithDesktop);
    account::UserSettings settings(m_dataDir);
    saved = settings.setTipCheck(tipCheck == QLatin1String("1")) && saved;
    saved = settings.setCancelRemind(cancelRemind == QLatin1String("1")) && saved;
    // Starting with the desktop needs an automatic login, and so a kept password.
    if (startWithDesktop) {
        // For example, autostart "1" with autoLogin "0" still saves automatic login as "1" and the
        // password as kept. When autostart is "0", m_keepPassword keeps whatever value it already
        // had.
        m_autoLogin = QStringLiteral("1");
        m_keepPassword = QStringLiteral("1");
    } else {
        m_autoLogin = autoLogin == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    }
    // With no current-user getter, the list is written with an empty user's phone and password.
    const User user = m_currentUser ? m_currentUser() : User {};
    saved = m_store.writeList(account::SavedAccountStore::withSettings(m_accounts, user.phone, user.password,
                                                                       m_autoLogin, m_keepPassword))
        && saved;
    const QString choices = QStringLiteral("%1,%2,%3,%4").arg(autostart, autoLogin, cancelRemind, tipCheck);
    if (!saved) {
        // The window stays, with the user's choices still on the page, for another try.
        platform::Trace::event(QStringLiteral("settings-save-failed"), choices);
        return false;
    }
    platform::Trace::event(QStringLiteral("settings-saved"), choices);
    // Closing only when visible means a save made while the window is closed leaves it closed.
    if (isVisible())
        reject();
    return true;
}

void CSystemSetWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    paintSurface(painter, px(30), px(2), kFrameColour);
    if (!m_header.isNull())
        painter.drawImage(QRect(0, 0, w, px(30)), m_header, QRect(0, 0, m_header.width(), 30));
    painter.setFont(m_font);
    painter.setPen(kTitleColour);
    painter.drawText(QRect(px(10), px(5), w - px(60), px(25)), Qt::AlignLeft | Qt::AlignTop, windowTitle());
}

} // namespace shell
