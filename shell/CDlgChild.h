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

// A stand-alone web window with a header, a close and a maximise button. Nothing in the
// toolbox asks for one; the main window opens it on the child-window message for senders
// outside the program.
class CDlgChild : public widgets::SkinnedDialog
{
    Q_OBJECT
public:
    CDlgChild(browser::BrowserRuntime& runtime, const QString& url, double scale, QWidget* parent = nullptr);
    ~CDlgChild() override;

    browser::ClientHandler* handler() const { return m_handler; }
    void toggleMaximised();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int px(int pixels) const;
    void placeControls(const QSize& area);

    double m_scale;
    QPointer<browser::ClientHandler> m_handler;
    widgets::CTraButton* m_close;
    widgets::CTraButton* m_maximise;
    QImage m_header;
    QImage m_icon;
    QFont m_font;
    QSize m_initialSize;
    bool m_maximised = false;
};

} // namespace shell
