#pragma once

#include "library_rows.h"
#include "vellora_app_export.h"

#include <QString>

#include <memory>
#include <optional>
#include <qcorotask.h>

class AppContext;

// Deletes a transcript at the backend (the record `backendToken` names, when there is one) and
// then its local copy. A refused or failed backend delete keeps both and comes back as the
// reason; nullopt means it is gone.
VELLORA_APP_EXPORT QCoro::Task<std::optional<QString>>
removeTranscript(std::shared_ptr<AppContext> context, QString sub, library::TranscriptListItem item,
                 std::optional<QString> backendToken);
