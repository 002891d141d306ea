#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace platform {

// The programs' named mutex, per user. The first process of a user to acquire the name holds
// a lock file for its whole life (a crashed holder's lock is taken over) and listens on a
// local socket of the same name; a later process of the same user finds the lock held,
// connects and asks the holder to show itself. Both live in the user's runtime folder
// ($XDG_RUNTIME_DIR), else in a folder of the user's own in the temporary folder, so other
// users of the machine never meet them.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Result {
        Acquired, // this process now holds the name
        HeldByOther, // another process of this user holds it
        Unavailable // the lock could not be created: nobody holds it, start-up goes on
    };

    // folder: where lock and socket go; empty for the user's runtime folder (see above).
    explicit SingleInstance(const QString& name, const QString& folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    Result acquire();
    // Second instance: asks the holder to show itself; false when nobody answered.
    bool requestShow(int timeoutMs = 2000);

    // The user's folder for the lock and the socket; empty when there is none we can use.
    static QString userFolder();

signals:
    void showRequested();

private:
    QString socketPath() const;

    QString m_name;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace platform
