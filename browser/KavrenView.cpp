/*
 * Replaces the web view's context menu with one built from the page's own actions, relabelled.
 * Plain content gets no menu. A selection or editable content gets copy, paste and select-all, and
 * only editable content adds undo, redo and cut.
 */
#include "browser/KavrenView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

namespace browser {

KavrenView::KavrenView(QWidget* parent)
    : QWebEngineView(parent)
{
}

QList<QPair<QWebEnginePage::WebAction, QString>> KavrenView::menuActions()
{
    return {
        { QWebEnginePage::Undo, QStringLiteral("撤销") },  { QWebEnginePage::Redo, QStringLiteral("重做") },
        { QWebEnginePage::Cut, QStringLiteral("剪切") },   { QWebEnginePage::Copy, QStringLiteral("复制") },
        { QWebEnginePage::Paste, QStringLiteral("粘贴") }, { QWebEnginePage::SelectAll, QStringLiteral("全选") },
    };
}

void KavrenView::contextMenuEvent(QContextMenuEvent* event)
{
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    // A missing request counts as neither, so no menu appears.
    const bool editable = request && request->isContentEditable();
    const bool selection = request && !request->selectedText().isEmpty();
    if (!editable && !selection) {
        // A plain page has nothing left to offer once navigation and source items are gone.
        event->accept();
        return;
    }
    auto* menu = new QMenu(this);
    // A new menu is made on every event, and it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto actions = menuActions();
    for (const auto& [webAction, label] : actions) {
        const bool editingOnly = webAction == QWebEnginePage::Undo || webAction == QWebEnginePage::Redo
            || webAction == QWebEnginePage::Cut;
        if (editingOnly && !editable)
            continue;
        // The page's shared action is relabelled and reused, so choosing it runs that web action.
        QAction* action = page()->action(webAction);
        if (!action)
            continue;
        action->setText(label);
        menu->addAction(action);
    }
    menu->popup(event->globalPos());
}

} // namespace browser
