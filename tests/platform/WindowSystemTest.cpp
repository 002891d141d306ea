#include "platform/gui/WindowSystem.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using platform::WindowSystem;

struct SessionCase
{
    const char* name;
    const char* requested;
    const char* x11Display;
    const char* waylandDisplay;
    bool waylandPlugin;
    const char* platform;
    const char* reason;
};

std::string caseName(const ::testing::TestParamInfo<SessionCase>& param)
{
    return param.param.name;
}

class WindowSystemTable : public ::testing::TestWithParam<SessionCase>
{
};

TEST_P(WindowSystemTable, ChoosesThePlugin)
{
    const SessionCase& c = GetParam();
    WindowSystem::Session session;
    session.requested = QString::fromLatin1(c.requested);
    session.x11Display = QString::fromLatin1(c.x11Display);
    session.waylandDisplay = QString::fromLatin1(c.waylandDisplay);
    session.waylandPlugin = c.waylandPlugin;
    const WindowSystem::Choice choice = WindowSystem::choose(session);
    EXPECT_EQ(choice.platform.toStdString(), c.platform);
    EXPECT_EQ(choice.reason.toStdString(), c.reason);
    // Only a session Qt cannot open gets the hint, and it names the package.
    EXPECT_EQ(WindowSystem::hintFor(choice).contains(QLatin1String("qt6-wayland")),
              choice.reason == QLatin1String("wayland-without-plugin"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowSystemTable,
    ::testing::Values(
        // The user's own choice wins, whatever the session offers.
        SessionCase { "requestedOverXWayland", "wayland", ":0", "wayland-0", true, "wayland", "requested" },
        SessionCase { "requestedList", "wayland;xcb", "", "wayland-0", false, "wayland;xcb", "requested" },
        // Wherever there is X11, the windows go where the toolbox puts them.
        SessionCase { "plainX11", "", ":0", "", false, "xcb", "x11" },
        SessionCase { "xwaylandWithPlugin", "", ":1", "wayland-0", true, "xcb", "xwayland" },
        SessionCase { "xwaylandWithoutPlugin", "", ":1", "wayland-0", false, "xcb", "xwayland" },
        // Only Wayland: the plugin, or Qt's own failure with our hint.
        SessionCase { "waylandOnly", "", "", "wayland-0", true, "wayland", "wayland" },
        SessionCase { "waylandOnlyWithoutPlugin", "", "", "wayland-0", false, "", "wayland-without-plugin" },
        SessionCase { "nothing", "", "", "", true, "", "no-display" }),
    caseName);

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The choice holds for the program's own application object only: what it starts (the shell,
// seller tools) sees the variable as the user left it and chooses for itself.
TEST(WindowSystem, SetsThePlatformForTheApplicationOnlyAndPutsTheUsersValueBack)
{
    const ScopedVariable display("DISPLAY", ":77");
    const ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-77");
    {
        const ScopedVariable platformVariable("QT_QPA_PLATFORM", nullptr);
        WindowSystem::beforeApplication();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");
        WindowSystem::afterApplication();
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    }
    {
        const ScopedVariable platformVariable("QT_QPA_PLATFORM", "offscreen");
        WindowSystem::beforeApplication();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
        WindowSystem::afterApplication();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
    }
}

} // namespace
