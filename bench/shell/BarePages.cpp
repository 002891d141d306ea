// The reference for the shell's start-up and memory: a bare Qt WebEngine program with the same
// seven browsers the shell's main window has (the hidden message page, the five pages and an
// empty one, the overlay's), the same profile settings, and nothing else.
//   bench_bare_pages <base URL> <profile folder>
// Prints "page1 <ms since start>" when the first page has loaded and "ready" once all have.
#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString base = QString::fromLocal8Bit(argv[1]);
    QWebEngineProfile profile(QStringLiteral("bare"));
    profile.setPersistentStoragePath(QString::fromLocal8Bit(argv[2]));
    profile.setCachePath(QString::fromLocal8Bit(argv[2]));
    profile.setHttpAcceptLanguage(QStringLiteral("zh-CN"));

    const QStringList paths { QStringLiteral("about:blank"),       QStringLiteral("Messages"),
                              QStringLiteral("RIRororiva/Index"),  QStringLiteral("Course/Index"),
                              QStringLiteral("Service/Index"),     QStringLiteral("UserCenter"),
                              QStringLiteral("GoldExchange/Index") };
    QWidget window;
    window.resize(1286, 722);
    int loaded = 0;
    QList<QWebEngineView*> views;
    for (const QString& path : paths) {
        auto* view = new QWebEngineView(&window);
        auto* page = new QWebEnginePage(&profile, view);
        view->setPage(page);
        view->setGeometry(1, 100, 1284, 621);
        QObject::connect(page, &QWebEnginePage::loadFinished, [&, path](bool) {
            if (path == QLatin1String("RIRororiva/Index")) {
                std::printf("page1 %lld\n", static_cast<long long>(started.elapsed()));
                std::fflush(stdout);
            }
            if (++loaded == static_cast<int>(paths.size())) {
                std::printf("ready\n");
                std::fflush(stdout);
            }
        });
        view->setUrl(QUrl(path.startsWith(QLatin1String("about:")) ? path : base + path));
        views.append(view);
    }
    window.show();
    return app.exec();
}
