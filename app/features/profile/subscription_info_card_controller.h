#pragma once

#include "context_controller.h"
#include "vellora_app_export.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <qcorotask.h>

class AppContext;

// The subscription card on the Profile page: the plan and this month's use of the allowance,
// loaded once, as soon as the card knows its user, and "Manage", which opens the billing page
// with a fresh token.
class VELLORA_APP_EXPORT SubscriptionInfoCardController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY dataChanged)
    // A card that has no user to ask about: nothing was sent, and it says so.
    Q_PROPERTY(bool unavailable READ isUnavailable NOTIFY dataChanged)
    Q_PROPERTY(QString planName READ planName NOTIFY dataChanged)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY dataChanged)
    Q_PROPERTY(QString usageText READ usageText NOTIFY dataChanged)
public:
    explicit SubscriptionInfoCardController(QObject *parent = nullptr);
    SubscriptionInfoCardController(std::shared_ptr<AppContext> context, const QString &userId,
                                   QObject *parent = nullptr);

    QString userId() const { return m_userId; }
    void setUserId(const QString &userId);
    bool isLoading() const { return m_loading; }
    bool isUnavailable() const { return m_unavailable; }
    QString planName() const { return m_planName; }
    double usedFraction() const { return m_usedFraction; }
    // "Used: 90.0 min / 100.0 min".
    QString usageText() const;

    // Minutes with one decimal: 90 → "1.5 min".
    static QString _formatTime(qint64 seconds);
    // The gauge's colour for a fraction: green below 0.5, orange below 0.8, red from there.
    Q_INVOKABLE static QColor gaugeColor(double value);

    QCoro::Task<> _loadData();
    Q_INVOKABLE void openManagement() { manage(); }
    QCoro::Task<> manage();
    QCoro::Task<std::optional<QString>> createBillingOpenToken();

signals:
    void userIdChanged();
    void dataChanged();

private:
    void attach() override;

    QString m_userId;
    bool m_started = false;
    bool m_loading = true;
    bool m_unavailable = false;
    QString m_planName;
    qint64 m_maxSeconds = 0;
    qint64 m_usedSeconds = 0;
    double m_usedFraction = 0;
};
