/*
 * Lets one process per user and name hold the right to run, through a non-blocking lock file, and
 * lets later processes reach the holder through a local socket. The server exists only after
 * acquire() has taken the lock; requestShow() just connects to its socket. The holder emits
 * showRequested() when the data it receives holds "show", and replies ok to every read either way.
 */
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");

// A folder only this user may use: ours, a real folder (no link), nobody else may write in it.
bool privateFolder(const QString& dir)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a symlink to a folder fails the S_ISDIR test.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_folder(folder.isEmpty() ? userFolder() : folder)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::userFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && privateFolder(runtime))
        return runtime;
    // A failure of mkdir, for instance because the folder already exists, is ignored;
    // privateFolder() then decides whether whatever is there may be used.
    const QString own = QDir::tempPath() + QStringLiteral("/kavren-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return privateFolder(own) ? own : QString();
}

QString SingleInstance::socketPath() const
{
    return m_folder + QLatin1Char('/') + m_name + QStringLiteral(".socket");
}

SingleInstance::Result SingleInstance::acquire()
{
    if (m_folder.isEmpty())
        return Result::Unavailable;
    m_lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // only a dead holder's lock is stale
    if (!m_lock->tryLock(0)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        // Any error other than LockFailedError, such as a folder that cannot be written, gives
        // Unavailable, so start-up goes on.
        return error == QLockFile::LockFailedError ? Result::HeldByOther : Result::Unavailable;
    }
    // We hold the name, so a socket left behind by a crashed holder can go.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // The loop takes every pending connection; each socket is deleted once its peer
        // disconnects.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll();
                // The match ignores the newline, so "show" sent without a line end still counts.
                if (data.contains(kShowRequest.trimmed()))
                    emit showRequested();
                socket->write("ok\n");
                socket->flush();
            });
        }
    });
    m_server->listen(socketPath());
    return Result::Acquired;
}

bool SingleInstance::requestShow(int timeoutMs)
{
    if (m_folder.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The reply is awaited but not checked: once the request has been written, the holder is taken
    // as told.
    socket.waitForReadyRead(timeoutMs);
    return true;
}

} // namespace platform
