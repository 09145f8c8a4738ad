#pragma once

#include "context_controller.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// The Profile page: who is signed in, and the account-deletion request (sent without a
// confirmation step; the answer comes as deletionAnswered).
class VELLORA_APP_EXPORT ProfileController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY userChanged)
    Q_PROPERTY(QString userIdText READ userIdText NOTIFY userChanged)
    Q_PROPERTY(QString subjectId READ subjectId NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
public:
    explicit ProfileController(QObject *parent = nullptr);
    explicit ProfileController(std::shared_ptr<AppContext> context, QObject *parent = nullptr);

    // The trimmed name, else "Vellora User".
    QString displayName() const;
    // The trimmed e-mail, else "Unknown email".
    QString emailText() const;
    // The subject identifier as it is, else (blank) "Unknown ID".
    QString userIdText() const;
    // The identifier itself, blank or not (what the subscription card asks about).
    QString subjectId() const;
    QString initials() const;

    // Up to two initials of a name: the first letters of its first two words, "V" when it has
    // none (a name of spaces alone included).
    static QString _getInitials(const QString &name);

    Q_INVOKABLE void deleteAccount() { requestAccountDeletion(); }
    QCoro::Task<> requestAccountDeletion();

signals:
    void userChanged();
    void deletionAnswered(const QString &title, const QString &text);

private:
    void attach() override;
    QString name() const;
};
