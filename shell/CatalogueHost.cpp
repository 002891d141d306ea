#include "shell/CatalogueHost.h"

#include "platform/QueuedCall.h"
#include "platform/Trace.h"
#include "shell/CUserManagerMy.h"
#include "shell/NoticeQueue.h"
#include "shell/PageBrowsers.h"
#include "widgets/CNoticeTwoSelect.h"

namespace shell {

CatalogueHost::CatalogueHost(PageBrowsers& pages, NoticeQueue& notices, std::function<CUserManagerMy*()> panel,
                             QObject* context)
    : m_pages(pages)
    , m_notices(notices)
    , m_panel(std::move(panel))
    , m_context(context)
{
}

void CatalogueHost::runCatalogueScript(const QString& script)
{
    // Progress comes from the download threads: the page is reached on the GUI thread, and the
    // caller never waits for it.
    PageBrowsers* pages = &m_pages;
    platform::QueuedCall::post(m_context.data(), [pages, script] {
        platform::Trace::event(QStringLiteral("catalogue-call"), script.left(200));
        pages->runInPage(1, script);
    });
}

bool CatalogueHost::askQuestion(const QString& text)
{
    return widgets::CNoticeTwoSelect::ask(text);
}

void CatalogueHost::showNotice(const QString& text)
{
    m_notices.show(text);
}

void CatalogueHost::setUserCoins(const QString& coinText)
{
    // The launcher's coin text becomes the balance the user panel shows.
    platform::QueuedCall::post(m_context.data(), [panel = m_panel, coinText] {
        if (CUserManagerMy* p = panel())
            p->SetCoins(coinText);
    });
}

void CatalogueHost::runOnPageThread(std::function<void()> task)
{
    platform::QueuedCall::post(m_context.data(), std::move(task));
}

} // namespace shell
