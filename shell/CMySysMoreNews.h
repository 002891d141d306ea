#pragma once

#include "browser/ClientHandler.h"
#include "widgets/SkinnedDialog.h"

#include <QFont>
#include <QImage>
#include <QPointer>

namespace browser {
class BrowserRuntime;
}
namespace widgets {
class CTraButton;
}

namespace shell {

// The message centre ("消息管理中心"): a popup that shows the service's announcement page. The
// menu runs it modally, each time with a new browser; a page command shows a second,
// modeless instance that stays and reloads its page when asked again.
class CMySysMoreNews : public widgets::SkinnedDialog
{
    Q_OBJECT
public:
    CMySysMoreNews(browser::BrowserRuntime& runtime, double scale, QWidget* parent = nullptr);
    ~CMySysMoreNews() override;

    // Modal: a fresh browser on the announcement page; returns when the window closes.
    int runModal();
    // Modeless: the first call creates the browser and shows the window, later calls load the
    // announcement page again and show it.
    void showModeless();

    browser::ClientHandler* handler() const { return m_handler; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp();
    void createBrowser();
    int px(int pixels) const;

    browser::BrowserRuntime& m_runtime;
    double m_scale;
    QPointer<browser::ClientHandler> m_handler;
    widgets::CTraButton* m_close;
    QImage m_header;
    QImage m_icon;
    QFont m_titleFont;
};

} // namespace shell
