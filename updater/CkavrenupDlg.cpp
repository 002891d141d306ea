/*
 * Shows an offered update's version and log and lets the user take it now, later, or quit, while
 * downloading and running the package. The constructor lays out fixed-geometry children and shows
 * the quit button or the later button depending on whether the offer is forced. startUpdate
 * creates the PackageDownload, runs it on m_worker, and the worker posts finishDownload back to
 * the dialog's thread through QueuedCall. Meanwhile two timers poll the download's atomic
 * counters: every 100 ms for the bar in KiB, and every second for the size label. The destructor
 * cancels and joins the worker, which must not outlive m_download.
 */
#include "updater/CkavrenupDlg.h"

#include "platform/Process.h"
#include "platform/QueuedCall.h"
#include "platform/Trace.h"
#include "platform/gui/Prompts.h"
#include "updater/StaleFileNotice.h"
#include "widgets/CTraButton.h"
#include "widgets/KeyDropFilter.h"
#include "widgets/LoadPngImage.h"
#include "widgets/SkinFont.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace updater {

namespace {

const QString kCaption = QStringLiteral("工具箱提示");
// The title of the two confirmation boxes, set apart from the caption of the information boxes.
const QString kWarn = QStringLiteral("Warn!");
const QColor kFrameColour(161, 161, 161);
constexpr int kWidth = 511;
constexpr int kTitleHeight = 44;
// 398 pixels: the 44-pixel title strip plus the 354-pixel body image. The buttons sit at y 354.
constexpr int kHeight = kTitleHeight + 354;

} // namespace

CkavrenupDlg::CkavrenupDlg(const Update& update, QString packagePath, QByteArray publicKey, Exits exits,
                           QWidget* parent)
    : widgets::SkinnedDialog(parent)
    , m_update(update)
    , m_packagePath(std::move(packagePath))
    , m_publicKey(std::move(publicKey))
    , m_exits(std::move(exits))
    , m_titleFont(widgets::SkinFont::withPixelSize(20, QFont::Bold))
    , m_close(new widgets::CTraButton(this))
    , m_quit(new widgets::CTraButton(this))
    , m_updateNow(new widgets::CTraButton(this))
    , m_later(new widgets::CTraButton(this))
    , m_log(new QPlainTextEdit(this))
    , m_progressCaption(new QLabel(QStringLiteral("升级进度："), this))
    , m_size(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_barTimer(new QTimer(this))
    , m_labelTimer(new QTimer(this))
{
    // Object names let tests and style sheets find the dialog and its children.
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QStringLiteral("Kavren工具箱升级"));
    // At the screen's top-left corner, at its own fixed size.
    setFixedSize(kWidth, kHeight);
    move(0, 0);
    widgets::LoadPngImage(m_title, 133);
    widgets::LoadPngImage(m_logo, 132);
    widgets::LoadPngImage(m_body, 138);

    const auto setUp = [](widgets::CTraButton* button, const char* name, const char* accessible, int picture,
                          const QRect& place, int lookWidth) {
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(QString::fromUtf8(accessible));
        button->LoadStateImages(picture, lookWidth);
        button->setGeometry(place);
    };
    setUp(m_close, "closeButton", "关闭", 137, QRect(kWidth - 34, 10, 24, 24), 24);
    setUp(m_updateNow, "updateNowButton", "立刻升级", 135, QRect(120, 354, 104, 28), 104);
    setUp(m_later, "laterButton", "稍后再说", 131, QRect(287, 354, 104, 28), 104);
    // A screen reader says what the button's picture reads.
    setUp(m_quit, "quitButton", "关闭退出", 134, QRect(287, 354, 104, 28), 104);
    connect(m_close, &QAbstractButton::clicked, this, &CkavrenupDlg::confirmQuit);
    connect(m_quit, &QAbstractButton::clicked, this, &CkavrenupDlg::confirmQuit);
    connect(m_updateNow, &QAbstractButton::clicked, this, &CkavrenupDlg::startUpdate);
    connect(m_later, &QAbstractButton::clicked, this, &CkavrenupDlg::confirmLater);
    // A forced update can only be taken or left; an optional one can wait.
    const bool forced = m_update.offer == UpdateDecision::Offer::Forced;
    m_quit->setVisible(forced);
    m_later->setVisible(!forced);

    m_log->setObjectName(QStringLiteral("updateLog"));
    m_log->setReadOnly(true);
    m_log->setGeometry(20, 58, kWidth - 40, 228);
    m_log->setFont(widgets::SkinFont::withPixelSize(14));
    m_log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(255,255,255,210); color: #2b3a55;"
                                        " border: 1px solid #c9d7ec; border-radius: 4px; padding: 4px; }"));
    // Read-only text, so the log can be scrolled but not edited.
    m_log->setPlainText(logText(m_update.version, m_update.updateLog));

    const QFont small = widgets::SkinFont::withPixelSize(13);
    m_progressCaption->setFont(small);
    m_progressCaption->setGeometry(20, 296, 80, 20);
    m_progressCaption->setStyleSheet(QStringLiteral("color: #2b3a55;"));
    m_size->setObjectName(QStringLiteral("sizeLabel"));
    m_size->setFont(small);
    m_size->setGeometry(100, 296, 200, 20);
    m_size->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setGeometry(20, 322, kWidth - 40, 16);
    m_progress->setTextVisible(false);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #c9d7ec; border-radius: 4px; background: #eef3fb; }"
                       " QProgressBar::chunk { border-radius: 3px; background: #2f80ed; }"));
    // Hidden until showProgress finds a download in progress.
    m_progress->hide();

    m_barTimer->setInterval(100);
    m_labelTimer->setInterval(1000);
    connect(m_barTimer, &QTimer::timeout, this, &CkavrenupDlg::showProgress);
    // The label changes only once the total is known, so an unknown size never shows "x/0.0M".
    connect(m_labelTimer, &QTimer::timeout, this, [this] {
        if (m_download && m_download->progress().total.load() != 0) {
            m_size->setText(sizeText(m_download->progress().received.load(), m_download->progress().total.load()));
        }
    });
    // Enter and Esc do nothing: the dialog is answered with its buttons.
    new widgets::KeyDropFilter(this, { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape });

    // Without an injected end, the dialog ends the process itself.
    if (!m_exits.end)
        m_exits.end = [](int code) { platform::Process::endNow(code); };
    // isVisibleTo is used because the dialog is not shown yet, and isVisible would report false
    // for both buttons.
    platform::Trace::event(QStringLiteral("update-dialog"),
                           QStringLiteral("%1 later=%2 quit=%3")
                               .arg(forced ? QStringLiteral("forced") : QStringLiteral("optional"))
                               .arg(m_later->isVisibleTo(this) ? 1 : 0)
                               .arg(m_quit->isVisibleTo(this) ? 1 : 0));
}

CkavrenupDlg::~CkavrenupDlg()
{
    // Cancelling lets run() return early. The join is needed because destroying a joinable
    // std::thread terminates the program.
    if (m_download)
        m_download->cancel();
    if (m_worker.joinable())
        m_worker.join();
}

QString CkavrenupDlg::logText(const QString& version, const QString& updateLog)
{
    // For example, ("2.1", "fixes") gives "更新日志：\r\n更新版本：2.1\r\nfixes\r\n".
    return QStringLiteral("更新日志：\r\n更新版本：") + version + QStringLiteral("\r\n") + updateLog
        + QStringLiteral("\r\n");
}

QString CkavrenupDlg::sizeText(qint64 received, qint64 total)
{
    char text[64];
    // Sizes are divided by 1048576. For example, 1572864 of 5242880 bytes reads "1.5M/5.0M".
    std::snprintf(text, sizeof text, "%.1fM/%.1fM", static_cast<double>(received) / (1 << 20),
                  static_cast<double>(total) / (1 << 20));
    return QString::fromLatin1(text);
}

void CkavrenupDlg::startUpdate()
{
    // Once a download exists, further clicks do nothing.
    if (m_download)
        return;
    m_updateNow->hide();
    m_later->hide();
    // With no address to download from, both choices are already hidden. The box's answer is
    // ignored, and only the quit button is left.
    if (m_update.updateUrl.isEmpty()) {
        platform::Prompts::messageBox(this, kCaption, QStringLiteral("无法获取工具箱最新版本，请重新运行工具箱"),
                                      platform::Prompts::Buttons::OkCancel);
        m_quit->show();
        return;
    }
    platform::Trace::event(QStringLiteral("update-download"), m_update.updateUrl);
    m_download = std::make_unique<PackageDownload>(m_update.updateUrl, m_packagePath, m_publicKey,
                                                   staleFileNotice(this, kCaption));
    PackageDownload* download = m_download.get();
    // The worker uses only the raw download pointer and hands its outcome back to the dialog's
    // thread, where finishDownload touches the widgets.
    m_worker = std::thread([this, download] {
        const PackageDownload::Outcome outcome = download->run();
        platform::QueuedCall::post(this, [this, outcome] { finishDownload(outcome); });
    });
    m_barTimer->start();
    m_labelTimer->start();
}

void CkavrenupDlg::showProgress()
{
    const bool downloading = m_download != nullptr;
    m_progress->setVisible(downloading);
    if (!downloading)
        return;
    // Converted to KiB to fit a progress bar's int range. For example, 5242880 bytes gives 5120,
    // and larger totals are clamped to INT_MAX.
    const qint64 total = m_download->progress().total.load() / 1024;
    m_progress->setRange(0, static_cast<int>(std::min<qint64>(total, std::numeric_limits<int>::max())));
    // The value is clamped to the maximum, so a count past the total still shows a full bar.
    m_progress->setValue(
        static_cast<int>(std::min<qint64>(m_download->progress().received.load() / 1024, m_progress->maximum())));
}

void CkavrenupDlg::finishDownload(PackageDownload::Outcome outcome)
{
    m_barTimer->stop();
    m_labelTimer->stop();
    platform::Trace::event(QStringLiteral("update-download-done"), QString::number(static_cast<int>(outcome)));
    switch (outcome) {
    case PackageDownload::Outcome::Ready:
        showProgress();
        // On success the label shows the whole size twice, whatever the last poll showed.
        m_size->setText(sizeText(m_download->progress().total.load(), m_download->progress().total.load()));
        // Starts the package in its own folder unless the route supplied a runner.
        if (m_exits.runPackage)
            m_exits.runPackage(m_packagePath);
        else
            platform::Process::startDetached(m_packagePath, {}, QFileInfo(m_packagePath).path());
        platform::Trace::event(QStringLiteral("update-package-started"), m_packagePath);
        m_exits.end(1);
        return;
    // The download was refused: the user is told and the process ends with 1.
    case PackageDownload::Outcome::Refused:
        platform::Prompts::messageBox(this, kCaption, QStringLiteral("下载更新包失败，请稍后重新运行工具箱！"),
                                      platform::Prompts::Buttons::Ok);
        m_exits.end(1);
        return;
    case PackageDownload::Outcome::NoSignature:
    case PackageDownload::Outcome::Forged:
        // Never run: the package is gone, and the user can only close.
        m_progress->hide();
        m_size->clear();
        platform::Prompts::messageBox(this, kCaption,
                                      QStringLiteral("更新包未通过安全校验，已删除。请到官网下载最新版Kavren工具箱！"),
                                      platform::Prompts::Buttons::Ok);
        m_quit->show();
        return;
    // Nothing to show for a cancelled download.
    case PackageDownload::Outcome::Cancelled:
        return;
    }
}

void CkavrenupDlg::confirmQuit()
{
    // Only OK ends the process; Cancel returns to the dialog.
    if (platform::Prompts::messageBox(this, kWarn, QStringLiteral("【点击“确定”退出工具箱！\"取消\"返回升级页面】"),
                                      platform::Prompts::Buttons::OkCancel)
        == QLatin1String("ok"))
        m_exits.end(1);
}

void CkavrenupDlg::confirmLater()
{
    // Without a startShell exit, OK leaves the dialog as it is.
    if (platform::Prompts::messageBox(
            this, kWarn, QStringLiteral("【点击“确定”继续登录使用工具箱！\r\n   点击\"取消\"返回升级页面】"),
            platform::Prompts::Buttons::OkCancel)
            == QLatin1String("ok")
        && m_exits.startShell)
        m_exits.startShell();
}

void CkavrenupDlg::closeEvent(QCloseEvent* event)
{
    // A window close is the close button.
    event->ignore();
    // Ignoring the event keeps the window open unless confirmQuit ends the process.
    confirmQuit();
}

void CkavrenupDlg::paintEvent(QPaintEvent*)
{
    // Fills white, draws whichever images loaded, frames the left, bottom and right edges below
    // the title, then writes the title text in white.
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), Qt::white);
    if (!m_title.isNull())
        painter.drawImage(QRect(0, 0, kWidth, kTitleHeight), m_title);
    if (!m_logo.isNull())
        painter.drawImage(QRect(4, 8, 30, 28), m_logo);
    if (!m_body.isNull())
        painter.drawImage(QRect(0, kTitleHeight, kWidth, 354), m_body);
    painter.setPen(kFrameColour);
    painter.drawLine(0, kTitleHeight, 0, h - 2);
    painter.drawLine(0, h - 2, w - 2, h - 2);
    painter.drawLine(w - 2, h - 2, w - 2, kTitleHeight);
    painter.setFont(m_titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(33, 10, w - 80, 30), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Kavren工具箱，有新的版本可以升级"));
}

} // namespace updater
