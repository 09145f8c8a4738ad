#pragma once

#include "border_overlay.h"
#include "text_injector_channel.h"
#include "x11_typist.h"

// Typing and the border on an X11 desktop. Typing needs an X11 display with the XTEST extension;
// there is no trust to grant, so a session that lacks them (Wayland without X11) cannot type.
class X11TextInjection : public TextInjectionDesktop
{
public:
    bool canType() override;
    QCoro::Task<> typeText(QString text) override { return m_typist.type(std::move(text)); }
    void showBorder() override { m_border.show(); }
    void hideBorder() override { m_border.hide(); }
    const BorderOverlay &border() const { return m_border; }

private:
    X11Typist m_typist;
    BorderOverlay m_border;
    std::optional<bool> m_canType; // asked once: the session does not change
};
