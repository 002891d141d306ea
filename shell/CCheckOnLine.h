#pragma once

#include "browser/ClientHandler.h"
#include "shell/WebDialogDescription.h"
#include "widgets/SkinnedDialog.h"

#include <QFont>
#include <QPointer>

#include <functional>

namespace browser {
class BrowserRuntime;
}
namespace platform {
class MessageMap;
}
namespace widgets {
class CTraButton;
}

namespace shell {

// The modal web dialog a page opens with CheckOnLine: a title strip, a close button and a
// browser showing the page the description names, placed around the main window's centre.
// Closing is negotiated with the page inside (pmw.FrmValidate_Closing) and announced to the
// main window's current page afterwards (pmw.FrmValidate_Closed). One object per main window,
// reused; each opening makes a new window content and a new browser. The close code survives
// between openings.
class CCheckOnLine : public widgets::SkinnedDialog
{
    Q_OBJECT
public:
    static constexpr int kInitialCloseCode = 2;

    // runInCurrentPage: runs a script in the main window's current page.
    CCheckOnLine(browser::BrowserRuntime& runtime, std::function<void(const QString&)> runInCurrentPage,
                 QWidget* parent);
    ~CCheckOnLine() override;

    // Opens the dialog modally from a description and returns when it has closed. While it is
    // on screen another request only raises it. A description that does not decode, that would
    // give a dialog without size, or whose address is not a web address, is refused: false,
    // nothing opens. A size beyond the screen's work area is cut to it.
    bool open(const QString& description);
    // The close request of CloseCurrentDlg: keeps the code and closes as a window close would.
    // Posted through the dialog's message map, so it runs once the page's call has returned;
    // without a dialog on screen then, it does nothing.
    void requestClose(int closeCode);

    browser::ClientHandler* handler() const { return m_handler; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Asks the page whether it may close with the code; on yes ends the dialog and tells the
    // main window's current page.
    void tryClose(int closeCode);
    void place();

    browser::BrowserRuntime& m_runtime;
    std::function<void(const QString&)> m_runInCurrentPage;
    platform::MessageMap* m_messages;
    QPointer<browser::ClientHandler> m_handler;
    widgets::CTraButton* m_close;
    QFont m_titleFont;
    WebDialogDescription m_description;
    int m_closeCode = kInitialCloseCode;
    bool m_ending = false;
    bool m_asking = false; // the page is being asked whether the dialog may close
};

} // namespace shell
