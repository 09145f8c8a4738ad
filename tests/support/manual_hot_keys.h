#pragma once

#include "app_error.h"
#include "hot_key_service.h"

#include <QMap>

// A hot-key service pressed by hand; it can refuse a combination as another program would.
class ManualHotKeys : public HotKeyService
{
public:
    QMap<QString, QKeyCombination> registered;
    bool heldElsewhere = false;

    QCoro::Task<> registerHotKey(HotKeyCombination combination) override
    {
        if (heldElsewhere)
            throw AppError(QStringLiteral("Ctrl+Shift+Space is in use by another application"));
        registered.insert(combination.identifier, combination.keys);
        co_return;
    }
    QCoro::Task<> unregisterHotKey(QString identifier) override
    {
        registered.remove(identifier);
        co_return;
    }
    // Presses every registered combination `keys` names.
    void press(QKeyCombination keys)
    {
        for (auto it = registered.begin(); it != registered.end(); ++it)
            if (it.value() == keys)
                emit pressed(it.key());
    }
};
