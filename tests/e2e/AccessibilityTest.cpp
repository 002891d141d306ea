// What a screen reader finds in the logged-in shell: with the accessibility bus on, the main
// window's controls (the top band's page buttons, the title buttons, the user panel's buttons)
// and the tray menu's items each have a name and a role. The tree is read over AT-SPI, the way
// assistive tools read it, by tests/e2e/accessible-tree.py on a session bus of the test's own.
#include "tests/support/SessionBus.h"
#include "tests/support/ShellTestCase.h"
#include "tests/support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Debian's own interpreter: the AT-SPI bindings are its package (python3-pyatspi), which an
// interpreter of another installation on the PATH does not see.
const QString kPython = QStringLiteral("/usr/bin/python3");

struct AccessibleControl
{
    const char* role; // AT-SPI's role name
    const char* name;
};

// The controls a seller can press in the main window.
const AccessibleControl kMainWindowControls[] = {
    // the top band's page buttons
    { "push button", "电商软件" },
    { "push button", "电商课程" },
    { "push button", "电商服务" },
    { "push button", "个人中心" },
    { "push button", "微商软件" },
    // the title buttons
    { "push button", "菜单" },
    { "push button", "最小" },
    { "push button", "最大" },
    { "push button", "关闭" },
    // the user panel
    { "push button", "刷新" },
    { "push button", "VIP" },
};

const AccessibleControl kTrayMenuItems[] = {
    { "menu item", "打开主面板" }, { "menu item", "系统设置" },   { "menu item", "修改密码" },
    { "menu item", "注销" },       { "menu item", "退出工具箱" },
};

class AccessibilityTest : public testsupport::ShellTestCase
{
protected:
    void SetUp() override
    {
        ShellTestCase::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
            || QProcess::execute(kPython, { QStringLiteral("-c"), QStringLiteral("import pyatspi") }) != 0)
            GTEST_SKIP() << "needs dbus-daemon and python3-pyatspi";
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        QProcessEnvironment& env = m_staged.environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    void startWalker(QProcess& walker, const QStringList& options = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("DISPLAY"), m_session.display().name());
        walker.setProcessEnvironment(env);
        walker.start(kPython,
                     QStringList { QStringLiteral(KAVREN_SOURCE_DIR "/tests/e2e/accessible-tree.py"),
                                   QStringLiteral("kavrenbox") }
                         + options);
    }
    // What the walker printed once it ended: one "<depth> <role> | <name> | <showing>" line per
    // object; its complaints go to *error.
    static QStringList finish(QProcess& walker, QString* error)
    {
        if (!walker.waitForFinished(60000))
            walker.kill();
        *error = QString::fromUtf8(walker.readAllStandardError());
        return QString::fromUtf8(walker.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The shell's accessible tree.
    QStringList tree(QString* error)
    {
        QProcess walker;
        startWalker(walker);
        return finish(walker, error);
    }

    // The lines of the top-level object that starts with `head`, up to the next top-level one.
    static QStringList subtree(const QStringList& tree, const QString& head)
    {
        QStringList out;
        bool inside = false;
        for (const QString& line : tree) {
            if (line.startsWith(QStringLiteral("1 "))) {
                if (inside)
                    break;
                inside = line.startsWith(head);
            }
            if (inside)
                out.append(line);
        }
        return out;
    }
    // The controls of the list that the tree lacks, as "role name".
    template <std::size_t N> static QStringList missing(const QStringList& tree, const AccessibleControl (&controls)[N])
    {
        QStringList out;
        for (const AccessibleControl& c : controls) {
            const QString wanted = QStringLiteral(" %1 | %2 |").arg(QLatin1String(c.role), QString::fromUtf8(c.name));
            bool found = false;
            for (const QString& line : tree)
                found = found || line.contains(wanted);
            if (!found)
                out.append(QLatin1String(c.role) + QLatin1Char(' ') + QString::fromUtf8(c.name));
        }
        return out;
    }

    testsupport::SessionBus m_bus;
};

TEST_F(AccessibilityTest, EveryButtonOfTheMainWindowAndEveryTrayMenuItemHasANameAndARole)
{
    ASSERT_TRUE(m_session.startTray()) << "trayer is needed for the tray menu";
    startLoggedIn();

    QStringList lines;
    QString error;
    // The shell registers with the accessibility bus as it starts; its windows follow.
    waitUntil(
        [&] {
            lines = tree(&error);
            return missing(lines, kMainWindowControls).isEmpty();
        },
        30000);
    EXPECT_EQ(missing(lines, kMainWindowControls).join(QStringLiteral(", ")).toStdString(), "")
        << error.toStdString() << "\n"
        << lines.join(QLatin1Char('\n')).toStdString();
    // No pressable control of the shell's own windows goes unnamed: a nameless button is one a
    // screen reader cannot tell. (The tray's balloon is Qt's own, and outside this check.)
    for (const char* window : { "1 dialog | Kavren工具箱 |", "1 dialog | Kavren工具箱登录页面 |" }) {
        const QStringList part = subtree(lines, QString::fromUtf8(window));
        EXPECT_FALSE(part.isEmpty()) << "no window " << window;
        for (const QString& line : part) {
            if (line.contains(QStringLiteral(" push button |  |")))
                ADD_FAILURE() << "a button without a name in " << window << ": " << line.toStdString();
        }
    }

    // The tray menu, met the way a screen reader meets it: its first item takes the focus.
    QProcess walker;
    startWalker(walker, { QStringLiteral("--menu") });
    ASSERT_TRUE(walker.waitForReadyRead(20000)) << "the walker did not start listening";
    const std::size_t from = m_session.mark();
    ASSERT_TRUE(m_session.display().xdotool({ QStringLiteral("mousemove"), QStringLiteral("1388"), QStringLiteral("12"),
                                              QStringLiteral("click"), QStringLiteral("3") }));
    ASSERT_FALSE(m_staged.trace().waitFor({ "menu-shown", "trayMenu" }, 10000, from).empty());
    QThread::msleep(500); // the display server hands the menu the keyboard a moment later
    m_session.keys({ QStringLiteral("Down") });
    lines = finish(walker, &error);
    EXPECT_EQ(missing(lines, kTrayMenuItems).join(QStringLiteral(", ")).toStdString(), "")
        << error.toStdString() << "\n"
        << lines.join(QLatin1Char('\n')).toStdString();
    m_session.keys({ QStringLiteral("Escape") });
}

} // namespace
