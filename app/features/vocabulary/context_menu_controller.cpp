#include "context_menu_controller.h"

#include "app_context.h"
#include "backend_api.h"
#include "logging.h"
#include "notifier.h"
#include "preferences.h"
#include "session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

ContextMenuController::ContextMenuController(QObject *parent) : ContextController(parent) {}

ContextMenuController::ContextMenuController(std::shared_ptr<AppContext> context, QObject *parent)
    : ContextMenuController(parent)
{
    attachTo(std::move(context));
}

void ContextMenuController::attach()
{
    if (signedInUser().sub.isEmpty()) {
        // Nobody signed in (the page is never shown so): there is nothing to load.
        m_loading = false;
        emit busyChanged();
        return;
    }
    _loadContextFromBackend();
}

void ContextMenuController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QCoro::Task<> ContextMenuController::_loadContextFromBackend()
{
    if (m_saving)
        co_return;
    const auto context = m_context;
    QPointer<ContextMenuController> self(this);
    m_loading = true;
    emit busyChanged();
    try {
        const BackendResponse response = co_await context->api().getContext(signedInUser().sub);
        if (!response.isExactly200()) {
            if (self)
                context->notifier().snack(
                    QStringLiteral("Load failed: %1 %2").arg(response.status).arg(response.text()));
        } else {
            const QJsonValue answer = response.jsonObject().value(QLatin1String("response"));
            const QString text = answer.isString() ? answer.toString() : QString();
            co_await context->preferences().writeUserContext(text);
            if (self)
                setText(text);
        }
    } catch (const std::exception &e) {
        if (self)
            context->notifier().snack(QStringLiteral("Load failed: ") +
                                      QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_loading = false;
    emit busyChanged();
}

QCoro::Task<> ContextMenuController::_saveContextToBackend()
{
    if (m_saving || m_loading)
        co_return;
    const auto context = m_context;
    QPointer<ContextMenuController> self(this);
    const QString text = m_text;
    m_saving = true;
    emit busyChanged();
    try {
        // Stored first: the next recording uses it even when the backend cannot be reached.
        co_await context->preferences().writeUserContext(text);
        const BackendResponse response =
            co_await context->api().saveContext(signedInUser().sub, text);
        if (self) {
            if (response.isSuccess())
                context->notifier().toast(QStringLiteral("Saved!"));
            else
                context->notifier().snack(
                    QStringLiteral("Save failed: %1 %2").arg(response.status).arg(response.text()));
        }
    } catch (const std::exception &e) {
        context->notifier().snack(QStringLiteral("Save failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_saving = false;
    emit busyChanged();
}
