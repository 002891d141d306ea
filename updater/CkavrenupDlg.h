#pragma once

#include "updater/PackageDownload.h"
#include "updater/UpdateDecision.h"
#include "widgets/SkinnedDialog.h"

#include <QFont>
#include <QImage>

#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace widgets {
class CTraButton;
}

namespace updater {

// The update dialog: the new version and its log, and the choice to update now. A forced
// update offers 关闭取消 as the way out, an optional one 稍后再说 (the shell as it is). 立刻升级
// downloads the package on a worker thread with its progress in KiB and "%.1fM/%.1fM", runs it
// once it is whole and genuine, and ends. Every way out of the dialog ends the process.
class CkavrenupDlg : public widgets::SkinnedDialog
{
    Q_OBJECT
public:
    struct Update
    {
        UpdateDecision::Offer offer = UpdateDecision::Offer::Optional;
        QString version;
        QString updateLog;
        QString updateUrl;
    };

    // How the dialog leaves: ending the process, handing over to the shell, running the package.
    // The updater's own by default; tests watch them instead.
    struct Exits
    {
        std::function<void(int code)> end;
        std::function<void()> startShell;
        std::function<bool(const QString& package)> runPackage;
    };

    CkavrenupDlg(const Update& update, QString packagePath, QByteArray publicKey, Exits exits,
                 QWidget* parent = nullptr);
    ~CkavrenupDlg() override;

    static QString logText(const QString& version, const QString& updateLog);
    // "%.1fM/%.1fM" of the bytes received and the whole size.
    static QString sizeText(qint64 received, qint64 total);

    widgets::CTraButton* updateNowButton() const { return m_updateNow; }
    widgets::CTraButton* laterButton() const { return m_later; }
    widgets::CTraButton* quitButton() const { return m_quit; }
    widgets::CTraButton* closeButton() const { return m_close; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* sizeLabel() const { return m_size; }
    QPlainTextEdit* logBox() const { return m_log; }

    // 立刻升级.
    void startUpdate();
    // The close button and 关闭取消: asks, and ends on OK.
    void confirmQuit();
    // 稍后再说: asks, and hands over to the shell on OK.
    void confirmLater();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showProgress();
    void finishDownload(PackageDownload::Outcome outcome);

    Update m_update;
    QString m_packagePath;
    QByteArray m_publicKey;
    Exits m_exits;
    QImage m_title;
    QImage m_logo;
    QImage m_body;
    QFont m_titleFont;
    widgets::CTraButton* m_close;
    widgets::CTraButton* m_quit;
    widgets::CTraButton* m_updateNow;
    widgets::CTraButton* m_later;
    QPlainTextEdit* m_log;
    QLabel* m_progressCaption;
    QLabel* m_size;
    QProgressBar* m_progress;
    QTimer* m_barTimer;
    QTimer* m_labelTimer;
    std::unique_ptr<PackageDownload> m_download;
    std::thread m_worker;
};

} // namespace updater
