#pragma once

#include "applib/AppLibraryHost.h"
#include "platform/RuntimeCheck.h"
#include "tests/support/Printers.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/WaitUntil.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

namespace testsupport {

// The shell as the app library's tests see it: every page call, question, notice and coin text
// is recorded (page calls with the moment they were made), questions are answered from a list.
class RecordingHost : public applib::AppLibraryHost
{
public:
    struct Script
    {
        QString text;
        std::chrono::steady_clock::time_point at;
    };

    void runCatalogueScript(const QString& script) override;
    bool askQuestion(const QString& text) override;
    void showNotice(const QString& text) override;
    void setUserCoins(const QString& coinText) override;
    void runOnPageThread(std::function<void()> task) override;

    // Called with each page call as it is made, on the caller's thread (set before the library
    // starts working).
    void observeScripts(std::function<void(const QString&)> observer) { m_observer = std::move(observer); }

    // Answers for the next questions, in order; "cancel" when none is left.
    void answer(std::initializer_list<bool> answers);

    std::vector<Script> scripts() const;
    QStringList scriptTexts() const;
    // Page calls that start with `prefix`.
    QStringList scriptsStartingWith(const QString& prefix) const;
    bool sent(const QString& script) const;
    QStringList questions() const;
    QStringList notices() const;
    QStringList coins() const;
    // Runs what was handed to the page thread.
    void runPageThreadTasks();

    // Waits until a page call equal to `script` was made; false after `ms`.
    bool waitForScript(const QString& script, int ms) const;

private:
    std::function<void(const QString&)> m_observer;
    mutable std::mutex m_mutex;
    std::vector<Script> m_scripts;
    QStringList m_questions;
    QStringList m_notices;
    QStringList m_coins;
    std::deque<bool> m_answers;
    std::vector<std::function<void()>> m_pageThreadTasks;
};

class FixedRuntime : public platform::RuntimeCheck
{
public:
    explicit FixedRuntime(bool present)
        : m_present(present)
    {
    }
    bool hasDotNet4() const override { return m_present; }

private:
    bool m_present;
};

// What the probe app started in `folder` wrote: its process number, working folder and
// arguments, a line each; empty when it has not started within 5 s.
QStringList probeLaunchedIn(const QString& folder);

} // namespace testsupport
