#pragma once

#include "applib/AppLibraryHost.h"

#include <QObject>
#include <QPointer>

namespace shell {

class CPelmoraDlg;

// The app library's view of the shell: scripts for the catalogue page (page 1), handed to the
// GUI thread from whatever thread reports progress; the two-choice question and the notice of
// the main window; the user panel's coins.
class CatalogueHost : public applib::AppLibraryHost
{
public:
    explicit CatalogueHost(CPelmoraDlg& main);

    void runCatalogueScript(const QString& script) override;
    bool askQuestion(const QString& text) override;
    void showNotice(const QString& text) override;
    void setUserCoins(const QString& coinText) override;
    void runOnPageThread(std::function<void()> task) override;

private:
    CPelmoraDlg& m_main;
    QPointer<QObject> m_context;
};

} // namespace shell
