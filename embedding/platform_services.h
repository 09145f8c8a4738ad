#pragma once

#include <QtGlobal>

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace embedding {

// The registry of platform services, keyed by the interface each one implements. The host (or a
// test) registers implementations before the App starts; the App only asks for interfaces.
class PlatformServices
{
public:
    template <typename Interface> void add(std::shared_ptr<Interface> service)
    {
        m_services[std::type_index(typeid(Interface))] = std::move(service);
    }

    // The registered implementation, or nullptr when none was registered.
    template <typename Interface> std::shared_ptr<Interface> get() const
    {
        const auto it = m_services.find(std::type_index(typeid(Interface)));
        if (it == m_services.end())
            return nullptr;
        return std::static_pointer_cast<Interface>(it->second);
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
};

} // namespace embedding
