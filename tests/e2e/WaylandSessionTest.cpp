// The toolbox in Wayland sessions, as Debian's default desktop runs them: GNOME's compositor
// with XWayland, and a session that offers only Wayland (weston). Where X11 is offered the
// programs run on it and every window goes where the toolbox puts it; a drag of the title band,
// made with the compositor's own pointer, moves the main window. Where only Wayland is offered
// the programs run on Qt's Wayland plugin, or say what is missing when it is not installed.
// Each run is tried with the plugin and with it hidden from the programs.
#include "tests/support/CompositorSession.h"
#include "tests/support/DevServiceProcess.h"
#include "tests/support/ShellSession.h"
#include "tests/support/StagedPrograms.h"
#include "tests/support/TraceFile.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::CompositorSession;

const int kScreenWidth = 1400;
const int kScreenHeight = 900;

QString shotPath(const char* name)
{
    return QStringLiteral(KAVREN_BINARY_DIR "/screenshots/") + QString::fromLatin1(name) + QStringLiteral(".png");
}

class WaylandSessionTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (HasFailure() && m_staged.ok()) {
            for (const std::string& line : m_staged.trace().lines())
                std::printf("trace: %s\n", line.c_str());
        }
    }

    // The staged programs pointed at a dev service of their own, in the compositor's session.
    void enter(const CompositorSession& session)
    {
        ASSERT_TRUE(session.ok()) << session.why().toStdString();
        ASSERT_TRUE(m_staged.ok()) << "run the stage_install test first";
        m_service = std::make_unique<testsupport::DevServiceProcess>(m_staged);
        ASSERT_TRUE(m_service->ok());
        m_service->configure(m_staged);
        session.exportTo(m_staged.environment());
    }

    // The programs see the Qt installation as it is, less its Wayland plugin: a qt.conf beside
    // them names every path of the installation and a plugin folder without the plugin.
    void hideWaylandPlugin()
    {
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        const QString mirror = m_staged.file(QStringLiteral("plugins-without-wayland"));
        ASSERT_TRUE(QDir().mkpath(mirror + QStringLiteral("/platforms")));
        for (const QString& folder : QDir(plugins).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (folder != QLatin1String("platforms")) {
                ASSERT_TRUE(QFile::link(plugins + QLatin1Char('/') + folder, mirror + QLatin1Char('/') + folder));
            }
        }
        for (const QString& plugin : QDir(plugins + QStringLiteral("/platforms")).entryList(QDir::Files)) {
            if (!plugin.startsWith(QLatin1String("libqwayland"))) {
                ASSERT_TRUE(QFile::link(plugins + QStringLiteral("/platforms/") + plugin,
                                        mirror + QStringLiteral("/platforms/") + plugin));
            }
        }
        const struct
        {
            const char* key;
            QLibraryInfo::LibraryPath path;
        } paths[] = { { "Prefix", QLibraryInfo::PrefixPath },
                      { "Libraries", QLibraryInfo::LibrariesPath },
                      { "LibraryExecutables", QLibraryInfo::LibraryExecutablesPath },
                      { "Binaries", QLibraryInfo::BinariesPath },
                      { "ArchData", QLibraryInfo::ArchDataPath },
                      { "Data", QLibraryInfo::DataPath },
                      { "Translations", QLibraryInfo::TranslationsPath },
                      { "Settings", QLibraryInfo::SettingsPath } };
        QByteArray conf = "[Paths]\nPlugins=" + mirror.toUtf8() + '\n';
        for (const auto& entry : paths)
            conf += QByteArray(entry.key) + '=' + QLibraryInfo::path(entry.path).toUtf8() + '\n';
        QFile file(m_staged.file(QStringLiteral("qt.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(conf), conf.size());
    }

    // Ends every program of the folder, the dev service too, and starts a new service.
    void restart()
    {
        m_staged.killAll();
        m_service = std::make_unique<testsupport::DevServiceProcess>(m_staged);
        ASSERT_TRUE(m_service->ok());
        m_service->configure(m_staged);
    }

    std::string traced(const std::vector<std::string>& texts, std::size_t from = 0, int timeoutMs = 60000)
    {
        return m_staged.trace().waitFor(texts, timeoutMs, from);
    }
    std::size_t mark() { return m_staged.trace().lines().size(); }

    // Starts at kavrenup, logged in automatically, and waits for the start page.
    void startLoggedIn()
    {
        // A run before this one may have left its own settings: the user declines the autostart
        // question here, so that no modal question stands in front of the main window.
        QFile::remove(m_staged.file(QStringLiteral("UserInfo.ini")));
        ASSERT_TRUE(testsupport::ShellSession::writeAutoLoginFiles(m_staged.dir()));
        const std::size_t from = mark();
        m_staged.start(QStringLiteral("kavrenup"), {});
        ASSERT_FALSE(traced({ "kavrenbox", "initialised" }, from).empty()) << "the shell did not log in";
        ASSERT_FALSE(traced({ "page-loaded", "RIRororiva/Index" }, from).empty());
    }

    void pushNews()
    {
        const QByteArray sent = m_service->post(
            QStringLiteral("control/session/push"),
            R"({"phone":"13800000001","messages":[{"Title":"双十二大促备战指南","Content":"活动报名、库存检查。"}]})");
        ASSERT_TRUE(sent.contains("\"sent\":1")) << sent.constData();
    }

    testsupport::StagedPrograms m_staged;
    std::unique_ptr<testsupport::DevServiceProcess> m_service;
};

// GNOME with XWayland: both programs choose X11 and the windows go where the toolbox puts them.
// The tray is missing there (no StatusNotifierItem host on the session bus).
TEST_F(WaylandSessionTest, GnomeWithXWaylandRunsOnX11AndPlacesEveryWindow)
{
    CompositorSession gnome(CompositorSession::Kind::GnomeWithXWayland);
    ASSERT_NO_FATAL_FAILURE(enter(gnome));

    // The login window first, reached through the update check.
    m_staged.start(QStringLiteral("kavrenup"), {});
    const QString login = gnome.waitForWindow(QStringLiteral("Kavren工具箱登录页面"), 60000);
    ASSERT_FALSE(login.isEmpty()) << "no login window";
    EXPECT_FALSE(traced({ "kavrenup", "window-system xcb xwayland" }).empty());
    EXPECT_FALSE(traced({ "kavrenbox", "window-system xcb xwayland" }).empty());
    EXPECT_FALSE(traced({ "login-window" }).empty());
    QThread::msleep(1500);
    EXPECT_TRUE(gnome.screenshot(shotPath("wayland-gnome-login")));
    ASSERT_NO_FATAL_FAILURE(restart());

    // Logged in: the main window at the top-left, the news popup at the bottom-right corner.
    std::size_t from = mark();
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    EXPECT_FALSE(traced({ "tray-add", "no tray" }, from).empty());
    const QString main = gnome.waitForWindow(QStringLiteral("^Kavren工具箱$"), 30000);
    ASSERT_FALSE(main.isEmpty());
    const QRect placed = gnome.geometry(main);
    EXPECT_EQ(placed.topLeft(), QPoint(0, 0)) << placed.x() << "," << placed.y();

    from = mark();
    ASSERT_NO_FATAL_FAILURE(pushNews());
    ASSERT_FALSE(traced({ "news-popup", "双十二大促备战指南" }, from, 20000).empty());
    const QString popup = gnome.waitForWindow(QStringLiteral("^Kavren快报$"), 20000);
    ASSERT_FALSE(popup.isEmpty());
    const QRect corner = gnome.geometry(popup);
    EXPECT_EQ(corner.x() + corner.width(), kScreenWidth) << corner.x() << "+" << corner.width();
    EXPECT_EQ(corner.y() + corner.height(), kScreenHeight) << corner.y() << "+" << corner.height();
    QThread::msleep(1000);
    EXPECT_TRUE(gnome.screenshot(shotPath("wayland-gnome-main")));

    // A drag of the title band's free part, between the page buttons and the user panel.
    const QPoint grip = placed.topLeft() + QPoint(800, 40);
    ASSERT_TRUE(gnome.drag(grip, grip + QPoint(100, 80)));
    const QRect moved = gnome.geometry(main);
    EXPECT_EQ(moved.topLeft(), placed.topLeft() + QPoint(100, 80)) << moved.x() << "," << moved.y();
    EXPECT_TRUE(gnome.screenshot(shotPath("wayland-gnome-dragged")));

    // Without a tray, the close button only puts the window out of the way.
    from = mark();
    ASSERT_TRUE(gnome.click(moved.topLeft() + QPoint(1270, 17)));
    EXPECT_FALSE(traced({ "close-to-tray minimised" }, from, 10000).empty());
}

TEST_F(WaylandSessionTest, GnomeWithXWaylandWithoutThePluginRunsOnX11)
{
    CompositorSession gnome(CompositorSession::Kind::GnomeWithXWayland);
    ASSERT_NO_FATAL_FAILURE(enter(gnome));
    ASSERT_NO_FATAL_FAILURE(hideWaylandPlugin());
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    EXPECT_FALSE(traced({ "kavrenup", "window-system xcb xwayland" }).empty());
    EXPECT_FALSE(traced({ "kavrenbox", "window-system xcb xwayland" }).empty());
    const QString main = gnome.waitForWindow(QStringLiteral("^Kavren工具箱$"), 30000);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(gnome.geometry(main).topLeft(), QPoint(0, 0));
}

// Only Wayland: the programs run on the plugin; the compositor places the windows.
TEST_F(WaylandSessionTest, WaylandOnlyRunsOnThePlugin)
{
    CompositorSession weston(CompositorSession::Kind::WestonWaylandOnly);
    ASSERT_NO_FATAL_FAILURE(enter(weston));

    m_staged.start(QStringLiteral("kavrenup"), {});
    ASSERT_FALSE(traced({ "login-window" }).empty()) << "no login window";
    EXPECT_FALSE(traced({ "kavrenup", "window-system wayland wayland" }).empty());
    EXPECT_FALSE(traced({ "kavrenbox", "window-system wayland wayland" }).empty());
    QThread::msleep(3000);
    EXPECT_TRUE(weston.screenshot(shotPath("wayland-only-login")));
    ASSERT_NO_FATAL_FAILURE(restart());

    const std::size_t from = mark();
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    EXPECT_FALSE(traced({ "tray-add", "no tray" }, from).empty());
    ASSERT_NO_FATAL_FAILURE(pushNews());
    EXPECT_FALSE(traced({ "news-popup", "双十二大促备战指南" }, from, 20000).empty());
    QThread::msleep(2000);
    EXPECT_TRUE(weston.screenshot(shotPath("wayland-only-main")));
}

TEST_F(WaylandSessionTest, WaylandOnlyWithoutThePluginEndsSayingWhatIsMissing)
{
    CompositorSession weston(CompositorSession::Kind::WestonWaylandOnly);
    ASSERT_NO_FATAL_FAILURE(enter(weston));
    ASSERT_NO_FATAL_FAILURE(hideWaylandPlugin());

    QProcess updater;
    updater.setProcessEnvironment(m_staged.environment());
    updater.start(m_staged.file(QStringLiteral("kavrenup")), {});
    ASSERT_TRUE(updater.waitForFinished(30000)) << "kavrenup neither started nor ended";
    EXPECT_FALSE(updater.exitStatus() == QProcess::NormalExit && updater.exitCode() == 0);
    // Qt names the plugin it did not find. (The hint naming the package needs the plugin missing
    // from the installation itself, which a qt.conf cannot show before Qt reads it.)
    const QString said = QString::fromLocal8Bit(updater.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("\"wayland\""))) << said.toStdString();
}

} // namespace
