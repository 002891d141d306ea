#include "updater/StaleFileNotice.h"

#include "platform/QueuedCall.h"
#include "platform/gui/Prompts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace updater {

QString staleFileText(const QString& localPath)
{
    return QStringLiteral("删除无效文件 %1 失败，请手动删除后再重新下载。").arg(localPath);
}

applib::StaleFileHook staleFileNotice(QWidget* owner, const QString& caption)
{
    const bool hasOwner = owner != nullptr;
    QPointer<QWidget> guardedOwner(owner);
    return [hasOwner, guardedOwner, caption](const QString& localPath) {
        // The box runs on the GUI thread, where the owner lives and may go at any time: the
        // application object carries the call there, and the owner is only looked at there.
        const auto show = [hasOwner, guardedOwner, caption, localPath] {
            if (hasOwner && !guardedOwner)
                return;
            platform::Prompts::messageBox(guardedOwner.data(), caption, staleFileText(localPath),
                                          platform::Prompts::Buttons::Ok);
        };
        platform::QueuedCall::runAndWait(QCoreApplication::instance(), show);
    };
}

} // namespace updater
