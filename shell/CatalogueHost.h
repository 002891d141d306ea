#pragma once

#include "applib/AppLibraryHost.h"

#include <QObject>
#include <QPointer>

namespace shell {

class CUserManagerMy;
class NoticeQueue;
class PageBrowsers;

// The app library's view of the shell: scripts for the catalogue page (page 1), handed to the
// GUI thread from whatever thread reports progress; the two-choice question and the notice of
// the main window; the user panel's coins.
class CatalogueHost : public applib::AppLibraryHost
{
public:
    // context: the main window, whose thread the page calls go to.
    CatalogueHost(PageBrowsers& pages, NoticeQueue& notices, std::function<CUserManagerMy*()> panel, QObject* context);

    void runCatalogueScript(const QString& script) override;
    bool askQuestion(const QString& text) override;
    void showNotice(const QString& text) override;
    void setUserCoins(const QString& coinText) override;
    void runOnPageThread(std::function<void()> task) override;

private:
    PageBrowsers& m_pages;
    NoticeQueue& m_notices;
    std::function<CUserManagerMy*()> m_panel;
    QPointer<QObject> m_context;
};

} // namespace shell
