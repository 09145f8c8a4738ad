#include "transcript_removal.h"

#include "app_context.h"
#include "backend_api.h"
#include "local_transcription_store.h"

QCoro::Task<std::optional<QString>> removeTranscript(std::shared_ptr<AppContext> context,
                                                     QString sub, library::TranscriptListItem item,
                                                     std::optional<QString> backendToken)
{
    if (backendToken) {
        try {
            const BackendResponse response =
                co_await context->api().deleteTranscript(*backendToken, sub);
            if (!response.isSuccess())
                co_return QString::number(response.status) + QLatin1Char(' ') + response.text();
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
    }
    if (item.localTranscription)
        co_await context->localStore().remove(*item.localTranscription);
    co_return std::nullopt;
}
