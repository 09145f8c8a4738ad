#include "ai_catalogue.h"

#include "app_context.h"
#include "backend_api.h"
#include "logging.h"

namespace ai_tools {

QCoro::Task<std::optional<QList<AiTool>>> loadCatalogue(std::shared_ptr<AppContext> context,
                                                        QString sub)
{
    try {
        const BackendResponse response = co_await context->api().loadAiTools(sub);
        if (response.isExactly200())
            co_return parseCatalogue(response.body);
        qCWarning(lcApp).noquote() << "❌ loadAiTools failed:" << response.status << response.text();
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << "❌ loadAiTools exception:" << e.what();
    }
    co_return std::nullopt;
}

} // namespace ai_tools
