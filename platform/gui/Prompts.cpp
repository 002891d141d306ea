/*
 * Runs each modal prompt while letting a test answer it. exec traces the prompt, arranges where an
 * answer can come from, runs the dialog and traces its result. The answer comes either from the
 * in-process answerer, queued until the dialog's event loop runs, or from a line read on the local
 * socket after the prompt was written there as compact JSON. messageBox builds a QMessageBox with
 * its PromptInfo and maps the reply onto its buttons.
 */
#include "platform/gui/Prompts.h"

#include "platform/Trace.h"

#include <QCoreApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

// A function-local static, so the answerer exists on first use; an empty function means prompts
// are not answered in process.
Prompts::Answerer& answerer()
{
    static Prompts::Answerer instance;
    return instance;
}

QByteArray describe(const PromptInfo& info)
{
    QJsonObject object;
    object.insert(QStringLiteral("kind"), info.kind);
    object.insert(QStringLiteral("caption"), info.caption);
    object.insert(QStringLiteral("lines"), QJsonArray::fromStringList(info.lines));
    object.insert(QStringLiteral("answers"), QJsonArray::fromStringList(info.answers));
    object.insert(QStringLiteral("pid"), QCoreApplication::applicationPid());
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

void Prompts::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

int Prompts::exec(QDialog& dialog, const PromptInfo& info, const std::function<void(const QString&)>& answer)
{
    Trace::event(QStringLiteral("prompt"), info.kind + QLatin1Char(' ') + info.lines.join(QLatin1Char('|')));

    // The guard becomes null if the dialog is destroyed, so an answer that arrives late is
    // dropped.
    QPointer<QDialog> guard(&dialog);
    // The answering socket lives for this prompt only: a dialog that is shown again and again
    // (the main window keeps its notices) must not collect one per showing.
    std::unique_ptr<QLocalSocket> socket;
    if (answerer()) {
        // A copy is captured, so a later setAnswerer does not change who answers this prompt.
        const Answerer current = answerer();
        // A zero-delay timer owned by the dialog fires only once dialog.exec's event loop is
        // running, so the answer closes a dialog that is already shown.
        QTimer::singleShot(0, &dialog, [guard, current, info, answer] {
            const QString reply = current(info);
            if (guard && !reply.isEmpty())
                answer(reply);
        });
    } else {
        const QString socketName = qEnvironmentVariable("KAVREN_PROMPT_SOCKET");
        if (!socketName.isEmpty()) {
            socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(socketName);
            // After three seconds without a connection, the prompt is left to the user.
            if (socket->waitForConnected(3000)) {
                socket->write(describe(info));
                socket->flush();
                QLocalSocket* s = socket.get();
                QObject::connect(s, &QLocalSocket::readyRead, &dialog, [s, guard, answer] {
                    // Only a whole line is an answer; partial data stays buffered until its
                    // newline arrives.
                    if (!s->canReadLine())
                        return;
                    const QString reply = QString::fromUtf8(s->readLine()).trimmed();
                    if (guard && !reply.isEmpty())
                        answer(reply);
                });
            }
        }
    }
    const int result = dialog.exec();
    Trace::event(QStringLiteral("prompt-closed"), info.kind + QLatin1Char(' ') + QString::number(result));
    return result;
}

QString Prompts::messageBox(QWidget* parent, const QString& caption, const QString& text, Buttons buttons,
                            QMessageBox::Icon icon)
{
    const QMessageBox::StandardButtons standard
        = buttons == Buttons::Ok ? QMessageBox::Ok : (QMessageBox::Ok | QMessageBox::Cancel);
    QMessageBox box(icon, caption, text, standard, parent);
    box.setEscapeButton(buttons == Buttons::Ok ? QMessageBox::Ok : QMessageBox::Cancel);

    PromptInfo info;
    info.kind = QStringLiteral("QMessageBox");
    info.caption = caption;
    info.lines = QStringList { text };
    info.answers = buttons == Buttons::Ok ? QStringList { QStringLiteral("ok") }
                                          : QStringList { QStringLiteral("ok"), QStringLiteral("cancel") };
    exec(box, info, [&box](const QString& reply) {
        QAbstractButton* button = box.button(reply == QLatin1String("ok") ? QMessageBox::Ok : QMessageBox::Cancel);
        if (button)
            button->click();
        else
            box.reject();
    });
    return box.clickedButton() == box.button(QMessageBox::Ok) ? QStringLiteral("ok") : QStringLiteral("cancel");
}

} // namespace platform
