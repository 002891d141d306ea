#pragma once

#include "shell/PageViews.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>

namespace shelltest {

// The main window's browsers and buttons as the page rules and the user panel drive them:
// every call recorded, the answers to questions set by the test.
class FakeViews : public shell::PageViews
{
public:
    std::array<bool, 5> visible { true, true, true, true, true }; // created visible
    std::array<bool, 5> enabled { true, true, true, true, true };
    bool overlayVisible = false;
    bool overlayBrowserVisible = true;
    QString overlayUrl;
    QStringList scripts; // "page:script"
    QStringList loads; // "page:url"
    QStringList questions; // "page:script" (overlay as page 0)
    std::array<bool, 5> pageAnswers { true, true, true, true, true };
    bool overlayAnswer = true;
    std::function<void()> whileAskingOverlay; // what happens while the overlay's page is asked

    void setPageVisible(int page, bool v) override { visible[page - 1] = v; }
    void setButtonEnabled(int page, bool e) override { enabled[page - 1] = e; }
    void runInPage(int page, const QString& script) override
    {
        scripts.append(QStringLiteral("%1:%2").arg(page).arg(script));
    }
    bool askPage(int page, const QString& script) override
    {
        questions.append(QStringLiteral("%1:%2").arg(page).arg(script));
        return pageAnswers[page - 1];
    }
    void loadPage(int page, const QString& url) override { loads.append(QStringLiteral("%1:%2").arg(page).arg(url)); }
    void setOverlayVisible(bool v) override { overlayVisible = v; }
    void setOverlayBrowserVisible(bool v) override { overlayBrowserVisible = v; }
    void loadOverlay(const QString& url) override { overlayUrl = url; }
    bool askOverlay(const QString& script) override
    {
        questions.append(QStringLiteral("0:%1").arg(script));
        if (whileAskingOverlay)
            std::exchange(whileAskingOverlay, nullptr)();
        return overlayAnswer;
    }

    QList<int> visiblePages() const
    {
        QList<int> pages;
        for (int p = 1; p <= 5; ++p) {
            if (visible[p - 1])
                pages.append(p);
        }
        return pages;
    }
    QList<int> disabledButtons() const
    {
        QList<int> pages;
        for (int p = 1; p <= 5; ++p) {
            if (!enabled[p - 1])
                pages.append(p);
        }
        return pages;
    }
};

} // namespace shelltest
