#include "subscription_info_card_controller.h"

#include "app_context.h"
#include "app_error.h"
#include "backend_api.h"
#include "json_spans.h"
#include "logging.h"
#include "url_opener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {
// A member of "subData" that must be written as a whole number (6000.0 is not one).
qint64 wholeNumber(QByteArrayView subData, const QString &key)
{
    const auto text = JsonSpans::memberValue(subData, key);
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    if (!text || !integer.match(QString::fromUtf8(text->trimmed())).hasMatch())
        throw AppError(key + QStringLiteral(" is not an integer"));
    return text->trimmed().toLongLong();
}
} // namespace

SubscriptionInfoCardController::SubscriptionInfoCardController(QObject *parent)
    : ContextController(parent)
{
}

SubscriptionInfoCardController::SubscriptionInfoCardController(std::shared_ptr<AppContext> context,
                                                               const QString &userId,
                                                               QObject *parent)
    : SubscriptionInfoCardController(parent)
{
    m_userId = userId;
    attachTo(std::move(context));
}

void SubscriptionInfoCardController::setUserId(const QString &userId)
{
    if (userId == m_userId)
        return;
    m_userId = userId;
    emit userIdChanged();
    if (m_context)
        _loadData();
}

void SubscriptionInfoCardController::attach()
{
    _loadData();
}

QString SubscriptionInfoCardController::_formatTime(qint64 seconds)
{
    return QString::number(double(seconds) / 60, 'f', 1) + QStringLiteral(" min");
}

QString SubscriptionInfoCardController::usageText() const
{
    return QStringLiteral("Used: ") + _formatTime(m_usedSeconds) + QStringLiteral(" / ") +
           _formatTime(m_maxSeconds);
}

QColor SubscriptionInfoCardController::gaugeColor(double value)
{
    if (value < 0.5)
        return QColor(0x4CAF50);
    if (value < 0.8)
        return QColor(0xFF9800);
    return QColor(0xF44336);
}

QCoro::Task<> SubscriptionInfoCardController::_loadData()
{
    if (m_started)
        co_return;
    if (m_userId.trimmed().isEmpty()) {
        // Nobody to ask about: nothing is sent, and the card says it has nothing to show.
        m_loading = false;
        m_unavailable = true;
        emit dataChanged();
        co_return;
    }
    m_started = true;
    if (std::exchange(m_unavailable, false)) {
        m_loading = true;
        emit dataChanged();
    }
    const auto context = m_context;
    QPointer<SubscriptionInfoCardController> self(this);
    try {
        const BackendResponse response = co_await context->api().userData(m_userId);
        if (!response.isExactly200())
            co_return; // the placeholder stays
        const QJsonObject subData =
            response.jsonObject().value(QLatin1String("subData")).toObject();
        const auto subDataText = JsonSpans::memberValue(response.body, QStringLiteral("subData"));
        const QJsonValue plan = subData.value(QLatin1String("planName"));
        if (!subDataText || !plan.isString())
            throw AppError(QStringLiteral("subData has no plan name"));
        const qint64 used = wholeNumber(*subDataText, QStringLiteral("currentMonthUsageSeconds"));
        const qint64 maximum = wholeNumber(*subDataText, QStringLiteral("maxAllowedSeconds"));
        if (!self)
            co_return;
        m_planName = plan.toString();
        m_usedSeconds = used;
        m_maxSeconds = maximum;
        m_usedFraction = maximum == 0 ? 1.0 : std::clamp(double(used) / double(maximum), 0.0, 1.0);
        m_loading = false;
        emit dataChanged();
    } catch (const std::exception &e) {
        qCDebug(lcApp).noquote() << "Subscription load error: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<std::optional<QString>> SubscriptionInfoCardController::createBillingOpenToken()
{
    const auto context = m_context;
    try {
        const BackendResponse response = co_await context->api().billingOpenToken(m_userId);
        if (!response.isExactly200()) {
            qCDebug(lcApp).noquote() << "HTTP error: " + QString::number(response.status);
            co_return std::nullopt;
        }
        const QJsonValue token = response.jsonObject().value(QLatin1String("error"));
        if (token.isNull())
            co_return std::nullopt;
        if (!token.isString())
            throw AppError(QStringLiteral("the billing token is not a string"));
        DebugLog::redact(token.toString());
        co_return token.toString();
    } catch (const std::exception &e) {
        qCDebug(lcApp).noquote() << "Billing token error: " + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<> SubscriptionInfoCardController::manage()
{
    if (m_userId.trimmed().isEmpty())
        co_return;
    const auto context = m_context;
    const std::optional<QString> token = co_await createBillingOpenToken();
    if (token)
        context->urlOpener().open(context->api().subscribePage(*token));
}
