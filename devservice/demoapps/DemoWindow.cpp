// A demo catalogue app with a window: shows that it was started, with which arguments, from
// which folder, so a launch from the toolbox can be seen.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavren 演示工具"));
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QStringLiteral("演示工具已启动"));
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    layout->addWidget(new QLabel(QStringLiteral("进程号：%1").arg(QCoreApplication::applicationPid())));
    layout->addWidget(
        new QLabel(QStringLiteral("参数：%1")
                       .arg(arguments.isEmpty() ? QStringLiteral("（无）") : arguments.join(QLatin1Char(' ')))));
    layout->addWidget(new QLabel(QStringLiteral("目录：%1").arg(QDir::currentPath())));
    auto* close = new QPushButton(QStringLiteral("关闭"));
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
    layout->addWidget(close);
    window.resize(420, 200);
    window.show();
    return app.exec();
}
