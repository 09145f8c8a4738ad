#include "ai_title.h"

#include "app_context.h"
#include "app_error.h"
#include "backend_api.h"

QCoro::Task<QString> suggestTitle(std::shared_ptr<AppContext> context, QString sub, QString text)
{
    const BackendResponse response = co_await context->api().generateTitle(sub, text);
    if (!response.isSuccess())
        throw AppError(QString::number(response.status) + QLatin1Char(' ') + response.text());
    const QString title = response.jsonObject().value(QLatin1String("response")).toString();
    if (title.trimmed().isEmpty())
        throw AppError(QStringLiteral("the suggestion was empty"));
    co_return title.trimmed();
}
