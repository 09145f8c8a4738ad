#include "x11_text_injection.h"

bool X11TextInjection::canType()
{
    if (!m_canType)
        m_canType = X11Typist::isAvailable();
    return *m_canType;
}
