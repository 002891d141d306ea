// The update package the dev service offers: a program of ours that notes that it ran (in the
// event trace, when the tests ask for one) and, where there is a display, says so in a window
// for a few seconds. A real package would install the new version.
#include "platform/Trace.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    platform::Trace::event(QStringLiteral("update-package-ran"));
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavren工具箱更新"));
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QStringLiteral("更新包已运行"));
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("这是开发服务提供的演示更新包：真实的更新包会在这里安装新版本。")));
    window.resize(460, 120);
    window.show();
    QTimer::singleShot(6000, &app, &QApplication::quit);
    return app.exec();
}
