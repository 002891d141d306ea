#pragma once

#include <QString>

#include <functional>

namespace applib {

// What the app library needs from the shell around it. The shell implements it; tests record.
// The library calls it from the thread that serves page commands (the GUI thread in the
// shell) and, where said, from its own worker threads. The host must outlive the library.
class AppLibraryHost
{
public:
    virtual ~AppLibraryHost() = default;

    // Runs a script in the main frame of the catalogue page (page 1): uploadsoft,
    // uploadSuccess, cancelLoad, errorMsg. Called from any thread, workers included; the shell
    // hands it to the GUI thread and returns at once (never waits for the page).
    virtual void runCatalogueScript(const QString& script) = 0;

    // The two-choice notice (确定/取消): true only for 确定 ("ok"). Called on the page-command
    // thread only; it may run a modal loop there.
    virtual bool askQuestion(const QString& text) = 0;

    // The one-button notice (the list that does not parse). Page-command thread only.
    virtual void showNotice(const QString& text) = 0;

    // Shows a coin text as the user's coin balance in the user panel. Page-command thread only.
    virtual void setUserCoins(const QString& coinText) = 0;

    // Runs `task` later on the page-command thread (queued, never inside this call). Called
    // from worker threads when something there needs a question answered (the installer
    // started after an install that turns out to be locked). The task holds only values and
    // the host's and desktop's addresses, never the library's.
    virtual void runOnPageThread(std::function<void()> task) = 0;
};

} // namespace applib
