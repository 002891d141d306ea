#include "shell/CatalogueHost.h"

#include "browser/ClientHandler.h"
#include "platform/Trace.h"
#include "shell/CPelmoraDlg.h"
#include "widgets/CNoticeTwoSelect.h"

#include <QMetaObject>

namespace shell {

CatalogueHost::CatalogueHost(CPelmoraDlg& main)
    : m_main(main)
    , m_context(&main)
{
}

void CatalogueHost::runCatalogueScript(const QString& script)
{
    // Progress comes from the download threads: the page is reached on the GUI thread, and the
    // caller never waits for it.
    QPointer<QObject> context = m_context;
    CPelmoraDlg* main = &m_main;
    QMetaObject::invokeMethod(
        context.data(),
        [context, main, script] {
            if (!context)
                return;
            platform::Trace::event(QStringLiteral("catalogue-call"), script.left(200));
            if (browser::ClientHandler* page = main->pageBrowser(1))
                page->executeScript(script);
        },
        Qt::QueuedConnection);
}

bool CatalogueHost::askQuestion(const QString& text)
{
    widgets::CNoticeTwoSelect question;
    question.setText(text);
    question.DoModal();
    return question.resultText() == QLatin1String("ok");
}

void CatalogueHost::showNotice(const QString& text)
{
    m_main.showNotice(text);
}

void CatalogueHost::setUserCoins(const QString& coinText)
{
    // The user panel shows the balance; until it is there the text is only recorded.
    platform::Trace::event(QStringLiteral("user-coins"), coinText);
}

void CatalogueHost::runOnPageThread(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_context.data(), std::move(task), Qt::QueuedConnection);
}

} // namespace shell
