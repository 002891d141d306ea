#include "shell/CatalogueHost.h"

#include "browser/ClientHandler.h"
#include "platform/QueuedCall.h"
#include "platform/Trace.h"
#include "shell/CPelmoraDlg.h"
#include "widgets/CNoticeTwoSelect.h"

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
    CPelmoraDlg* main = &m_main;
    platform::QueuedCall::post(m_context.data(), [main, script] {
        platform::Trace::event(QStringLiteral("catalogue-call"), script.left(200));
        if (browser::ClientHandler* page = main->pageBrowser(1))
            page->executeScript(script);
    });
}

bool CatalogueHost::askQuestion(const QString& text)
{
    return widgets::CNoticeTwoSelect::ask(text);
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
    platform::QueuedCall::post(m_context.data(), std::move(task));
}

} // namespace shell
