#include "applib/AppLibrary.h"

#include "applib/AppFolderSwitch.h"
#include "applib/AppKind.h"
#include "applib/AppLibraryHost.h"
#include "applib/AppPageCalls.h"
#include "applib/VersionRecords.h"
#include "platform/JsonReader.h"
#include "platform/MemberReader.h"
#include "platform/Trace.h"

#include <QFileInfo>

#include <json/json.h>

#include <algorithm>

namespace applib {

AppLibrary::AppLibrary(AppLibraryHost& host, AppServices services, AppLibraryOptions options)
    : m_host(host)
    , m_services(std::move(services))
    , m_options(options)
    , m_folders(m_services.dataDir)
    , m_launcher(host, m_services)
    , m_worker(
          m_folders, m_claims, m_launcher,
          [this](const AppDownloadTask& task, const QString& script) { send(task, script); }, options.retryDelayMs,
          options.monitorEndWaitMs, options.unpackLimits)
    , m_monitor(options.progressIntervalMs,
                [this](const AppDownloadTask& task, const QString& script) { send(task, script); })
    , m_applibScheduler(options.maxDownloads)
    , m_weApplibScheduler(options.maxDownloads)
{
    // A run that was killed may have left an app half switched, or staging folders behind.
    AppFolderSwitch::recoverAll(m_services.dataDir);
}

AppLibrary::~AppLibrary()
{
    m_applibScheduler.stop();
    m_weApplibScheduler.stop();
    TaskList all;
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        for (const TaskList* list : { &m_applibTasks, &m_weApplibTasks, &m_retired })
            all.insert(all.end(), list->begin(), list->end());
    }
    // Quietly: the page hears nothing of a library that goes away.
    for (const auto& task : all)
        task->requestStop();
    for (const auto& task : all)
        task->joinThreads();
}

int AppLibrary::loadTypeFor(RequestMode mode)
{
    switch (mode) {
    case RequestMode::Update:
        return 2;
    case RequestMode::UpdateSecondForm:
    case RequestMode::Reinstall:
        return 1;
    case RequestMode::Install:
        break;
    }
    return 0;
}

QString AppLibrary::installerQuestionText()
{
    return QStringLiteral("提示：如果Kavren工具箱其他软件能够正常打开运行，请不要再重复安装.NET4.0！"
                          "点击“确定”继续安装，取消放弃安装！");
}

QString AppLibrary::listParseFailureText()
{
    return QStringLiteral("解析数据失败，请检查网络连接是否正常.");
}

QString AppLibrary::badNamesText()
{
    return QStringLiteral("软件信息不完整或含有不允许的字符，无法安装");
}

AppLibrary::TaskList& AppLibrary::tasksOf(AppKind kind)
{
    return kind == AppKind::Applib ? m_applibTasks : m_weApplibTasks;
}

const AppLibrary::TaskList& AppLibrary::tasksOf(AppKind kind) const
{
    return kind == AppKind::Applib ? m_applibTasks : m_weApplibTasks;
}

DownloadScheduler& AppLibrary::schedulerOf(AppKind kind)
{
    return kind == AppKind::Applib ? m_applibScheduler : m_weApplibScheduler;
}

std::shared_ptr<AppDownloadTask> AppLibrary::find(const QString& id, AppKind kind) const
{
    for (const auto& task : tasksOf(kind)) {
        if (task->id() == id)
            return task;
    }
    return nullptr;
}

void AppLibrary::send(const AppDownloadTask& task, const QString& script)
{
    // Only the catalogue page takes page calls; kind 2 has none to go to.
    if (task.kind() == AppKind::Applib)
        m_host.runCatalogueScript(script);
}

void AppLibrary::RequestApp(const AppEntry& entry, RequestMode mode, AppKind kind)
{
    if (!entry.namesAreSafe()) {
        // Refused before anything touches the disk, and the page is told why.
        platform::Trace::event(QStringLiteral("applib-names-refused"), entry.Id.left(100));
        if (kind == AppKind::Applib)
            m_host.runCatalogueScript(AppPageCalls::errorMsg(badNamesText()));
        return;
    }
    reapRetired();

    if (mode != RequestMode::Install)
        m_folders.KillRunningApp(entry.Id, entry.ExeFileName, kind, m_services.processes);

    // A reinstall replaces the folder only once the new version is whole; until then the old
    // one stays (the installer, though, is taken as gone and installed again).
    if (entry.Id == QLatin1String("26") && mode != RequestMode::Reinstall
        && QFileInfo(m_folders.appExecutable(kind, entry.Id, entry.ExeFileName)).isFile()) {
        if (m_host.askQuestion(installerQuestionText()))
            m_launcher.LaunchApp(entry.Id, entry.ExeFileName, QString(), QString());
        if (kind == AppKind::Applib)
            m_host.runCatalogueScript(AppPageCalls::uploadSuccess(entry.Id));
        return;
    }

    std::shared_ptr<AppDownloadTask> task;
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        TaskList& list = tasksOf(kind);
        task = find(entry.Id, kind);
        if (task && task->isBusy() && task->stopRequested()) {
            // Cancelled and still on its way out: a new task takes its place (it waits for the
            // old one's files).
            retire(task);
            task.reset();
        }
        if (task) {
            task->setEntry(entry);
        } else {
            task = std::make_shared<AppDownloadTask>(entry, kind);
            list.push_back(task);
        }
    }
    startTask(task, mode);
}

void AppLibrary::startTask(const std::shared_ptr<AppDownloadTask>& task, RequestMode mode)
{
    if (task->isBusy())
        return;
    // The previous run's threads have ended (the task is idle); collect them.
    task->joinThreads();
    if (!task->begin(loadTypeFor(mode), mode == RequestMode::Reinstall))
        return;
    AppDownloadTask* raw = task.get();
    DownloadScheduler& scheduler = schedulerOf(task->kind());
    // The threads use the task through a plain pointer: the library keeps every task until it
    // has joined its threads.
    task->startThreads([this, raw, &scheduler] { m_worker.run(*raw, scheduler); },
                       [this, raw] { m_monitor.run(*raw); });
    scheduler.enqueue(task);
}

void AppLibrary::cancelTask(AppDownloadTask& task)
{
    task.requestStop();
    // A queued task leaves the queue now, not when its worker next looks: a slot freed
    // meanwhile must not go to it.
    schedulerOf(task.kind()).withdraw(&task);
    task.waitForMonitorEnd(m_options.cancelWaitMs);
    send(task, AppPageCalls::cancelLoad(task.id(), task.loadType()));
}

void AppLibrary::retire(const std::shared_ptr<AppDownloadTask>& task)
{
    TaskList& list = tasksOf(task->kind());
    const auto at = std::find(list.begin(), list.end(), task);
    if (at == list.end())
        return;
    list.erase(at);
    m_retired.push_back(task);
}

void AppLibrary::reapRetired()
{
    TaskList done;
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        const auto idle = std::stable_partition(m_retired.begin(), m_retired.end(),
                                                [](const auto& task) { return task->isBusy(); });
        done.assign(idle, m_retired.end());
        m_retired.erase(idle, m_retired.end());
    }
    for (const auto& task : done)
        task->joinThreads();
}

void AppLibrary::InstallFromList(const QString& listText, RequestMode mode, AppKind kind)
{
    Json::Value root;
    if (!platform::JsonReader::parse(listText.toUtf8(), &root))
        return;
    if (!root.isObject() && !root.isNull()) {
        m_host.showNotice(listParseFailureText());
        return;
    }
    const Json::Value& list = root["softArray"];
    if (list.isNull() || ((list.isArray() || list.isObject()) && list.empty()))
        return;
    if (!list.isArray()) {
        m_host.showNotice(listParseFailureText());
        return;
    }
    // Each element is requested as it is read; one that cannot be read ends the list there
    // with the notice, after the elements before it were requested.
    for (const Json::Value& element : list) {
        // Each field as text: missing is empty, numbers and truth values in their usual
        // spelling; an array or object fails the element.
        AppEntry entry;
        const platform::MemberReader member(element);
        if (!element.isObject() || !member.readText("Id", &entry.Id)
            || !member.readText("DownloadUrl", &entry.DownloadUrl)
            || !member.readText("VersionString", &entry.VersionString) || !member.readText("Name", &entry.Name)
            || !member.readText("ExeFileName", &entry.ExeFileName)) {
            m_host.showNotice(listParseFailureText());
            return;
        }
        RequestApp(entry, mode, kind);
    }
}

void AppLibrary::ControlDownload(const QString& id, DownloadControl control, AppKind kind)
{
    std::shared_ptr<AppDownloadTask> task;
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        task = find(id, kind);
    }
    if (!task)
        return;
    switch (control) {
    case DownloadControl::Pause:
        task->pause();
        break;
    case DownloadControl::Resume:
        task->resume();
        break;
    case DownloadControl::Cancel:
        cancelTask(*task);
        if (kind == AppKind::Applib) {
            const std::lock_guard<std::mutex> lock(m_tasksMutex);
            retire(task);
        }
        break;
    }
}

void AppLibrary::CancelAllDownloads(AppKind kind)
{
    TaskList tasks;
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        tasks = tasksOf(kind);
    }
    for (const auto& task : tasks)
        cancelTask(*task);
    schedulerOf(kind).clearQueue();
    const std::lock_guard<std::mutex> lock(m_tasksMutex);
    for (const auto& task : tasks)
        retire(task);
}

void AppLibrary::StopAllAppDownloads()
{
    m_applibScheduler.stop();
    TaskList tasks;
    {
        const std::lock_guard<std::mutex> lock(m_tasksMutex);
        tasks = m_applibTasks;
    }
    for (const auto& task : tasks)
        cancelTask(*task);
}

QString AppLibrary::InstalledVersionsText() const
{
    return VersionRecords::installedVersionsText(m_services.dataDir);
}

void AppLibrary::OpenAppFolder(const QString& id, AppKind kind, const QString& exeFileName)
{
    m_folders.OpenAppFolder(id, kind, exeFileName, m_services.desktop);
}

bool AppLibrary::isHeld(const QString& id, AppKind kind) const
{
    const std::lock_guard<std::mutex> lock(m_tasksMutex);
    const auto task = find(id, kind);
    return task && task->download.isHeld();
}

int AppLibrary::queuedTasks(AppKind kind) const
{
    return (kind == AppKind::Applib ? m_applibScheduler : m_weApplibScheduler).queuedCount();
}

TaskState AppLibrary::taskState(const QString& id, AppKind kind) const
{
    const std::lock_guard<std::mutex> lock(m_tasksMutex);
    const auto task = find(id, kind);
    return task ? task->state() : TaskState::Idle;
}

} // namespace applib
