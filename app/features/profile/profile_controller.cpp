#include "profile_controller.h"

#include "app_context.h"
#include "backend_api.h"
#include "session.h"

#include <QPointer>

ProfileController::ProfileController(QObject *parent) : ContextController(parent) {}

ProfileController::ProfileController(std::shared_ptr<AppContext> context, QObject *parent)
    : ProfileController(parent)
{
    attachTo(std::move(context));
}

void ProfileController::attach()
{
    connect(&m_context->session(), &Session::stateChanged, this, &ProfileController::userChanged);
    emit userChanged();
}

QString ProfileController::name() const
{
    return signedInUser().name.value_or(QString());
}

QString ProfileController::displayName() const
{
    const QString trimmed = name().trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Vellora User") : trimmed;
}

QString ProfileController::emailText() const
{
    const QString trimmed = signedInUser().email.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Unknown email") : trimmed;
}

QString ProfileController::subjectId() const
{
    return signedInUser().sub;
}

QString ProfileController::userIdText() const
{
    const QString sub = subjectId();
    return sub.trimmed().isEmpty() ? QStringLiteral("Unknown ID") : sub;
}

QString ProfileController::initials() const
{
    return _getInitials(name());
}

QString ProfileController::_getInitials(const QString &name)
{
    // Empty words (doubled or surrounding spaces) are skipped rather than read past.
    const QStringList words = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("V");
    if (words.size() == 1)
        return words[0].left(1).toUpper();
    return (words[0].left(1) + words[1].left(1)).toUpper();
}

QCoro::Task<> ProfileController::requestAccountDeletion()
{
    const auto context = m_context;
    QPointer<ProfileController> self(this);
    const QString userId = userIdText();
    QString title;
    QString text;
    try {
        const BackendResponse response = co_await context->api().requestAccountDeletion(userId);
        if (response.isSuccess()) {
            title = QStringLiteral("Request received");
            text = QStringLiteral("Your account deletion request has been submitted.\nYou will "
                                  "receive an email within 1–3 business days.");
        } else {
            title = QStringLiteral("Request failed");
            text =
                QStringLiteral("Server error: %1\n\n%2").arg(response.status).arg(response.text());
        }
    } catch (const std::exception &e) {
        title = QStringLiteral("Network error");
        text = QStringLiteral("Failed to send request:\n") + QString::fromUtf8(e.what());
    }
    if (self)
        emit deletionAnswered(title, text);
}
