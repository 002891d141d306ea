/*
 * Implements the host interface for tests by appending every call to lists guarded by one mutex,
 * so library threads and the test thread can use it at once. Questions are answered from a queue
 * that answer() fills. Tasks for the page thread are only queued and run when the test calls
 * runPageThreadTasks(). Every getter returns a copy taken under the lock. probeLaunchedIn() polls
 * for the file that the probe app renames into place and splits it into lines.
 */
#include "tests/applib/RecordingHost.h"

#include <QFile>

namespace testsupport {

void RecordingHost::runCatalogueScript(const QString& script)
{
    // The observer runs before the lock is taken, so it can call the getters without deadlocking
    // on the non-recursive mutex. m_observer itself is read unlocked.
    if (m_observer)
        m_observer(script);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.push_back({ script, std::chrono::steady_clock::now() });
}

bool RecordingHost::askQuestion(const QString& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_questions.append(text);
    // The question is recorded even when no answer is queued; an empty queue answers false.
    if (m_answers.empty())
        return false;
    const bool ok = m_answers.front();
    m_answers.pop_front();
    return ok;
}

void RecordingHost::showNotice(const QString& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_notices.append(text);
}

void RecordingHost::setUserCoins(const QString& coinText)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_coins.append(coinText);
}

void RecordingHost::runOnPageThread(std::function<void()> task)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Not run here; tasks wait until runPageThreadTasks() on the test's thread.
    m_pageThreadTasks.push_back(std::move(task));
}

void RecordingHost::answer(std::initializer_list<bool> answers)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Appended behind any answers still queued, so they are consumed in call order across calls.
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

std::vector<RecordingHost::Script> RecordingHost::scripts() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_scripts;
}

QStringList RecordingHost::scriptTexts() const
{
    QStringList texts;
    for (const Script& script : scripts())
        texts.append(script.text);
    return texts;
}

QStringList RecordingHost::scriptsStartingWith(const QString& prefix) const
{
    QStringList texts;
    for (const Script& script : scripts()) {
        if (script.text.startsWith(prefix))
            texts.append(script.text);
    }
    return texts;
}

bool RecordingHost::sent(const QString& script) const
{
    // Whole-text equality, not a prefix match; use scriptsStartingWith() for prefixes.
    return scriptTexts().contains(script);
}

QStringList RecordingHost::questions() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_questions;
}

QStringList RecordingHost::notices() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_notices;
}

QStringList RecordingHost::coins() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_coins;
}

void RecordingHost::runPageThreadTasks()
{
    // The queue is swapped out under the lock and run outside it. A task may then call back into
    // the host, and tasks it queues wait for the next call.
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        tasks.swap(m_pageThreadTasks);
    }
    for (const auto& task : tasks)
        task();
}

bool RecordingHost::waitForScript(const QString& script, int ms) const
{
    return waitUntil([&] { return sent(script); }, ms);
}

QStringList probeLaunchedIn(const QString& folder)
{
    QFile file(folder + QStringLiteral("/launched.txt"));
    // Waits up to 5000 ms for the file. The probe renames a finished file into place, so once it
    // exists it is complete. SkipEmptyParts drops empty lines, so an empty argument does not
    // appear.
    if (!waitUntil([&] { return file.exists(); }, 5000) || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace testsupport
