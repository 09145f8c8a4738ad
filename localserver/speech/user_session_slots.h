#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace localserver {

// Counts the sessions each user has open, up to a limit. Used from one thread.
class UserSessionSlots
{
public:
    // A user's claim on one session, given back when it is destroyed.
    class Slot
    {
    public:
        Slot(UserSessionSlots &owner, QString user);
        Slot(Slot &&other) noexcept;
        Slot &operator=(Slot &&) = delete;
        ~Slot();

    private:
        UserSessionSlots *m_owner;
        QString m_user;
    };

    explicit UserSessionSlots(int perUser) : m_perUser(perUser) {}

    // A slot for `user`, or nullopt when the user already holds as many as allowed.
    std::optional<Slot> take(const QString &user);
    int perUser() const { return m_perUser; }

private:
    void giveBack(const QString &user);

    int m_perUser;
    QHash<QString, int> m_held;
};

} // namespace localserver
