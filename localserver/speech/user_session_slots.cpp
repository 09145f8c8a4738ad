/*
 * Limits how many sessions each user may hold at once. take() counts a claim and returns a
 * move-only Slot, whose destructor calls giveBack() to drop the count, and a moved-from Slot has
 * no owner and gives nothing back.
 */
#include "user_session_slots.h"

#include <utility>

namespace localserver {

UserSessionSlots::Slot::Slot(UserSessionSlots &owner, QString user)
    : m_owner(&owner), m_user(std::move(user))
{
}

UserSessionSlots::Slot::Slot(Slot &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_user(std::move(other.m_user))
{
}

UserSessionSlots::Slot::~Slot()
{
    if (m_owner)
        m_owner->giveBack(m_user);
}

std::optional<UserSessionSlots::Slot> UserSessionSlots::take(const QString &user)
{
    int &held = m_held[user];
    if (held >= m_perUser)
        return std::nullopt;
    ++held;
    return Slot(*this, user);
}

void UserSessionSlots::giveBack(const QString &user)
{
    // An entry is removed once its count reaches zero, so the hash does not keep users who hold no
    // slots.
    if (--m_held[user] <= 0)
        m_held.remove(user);
}

} // namespace localserver
