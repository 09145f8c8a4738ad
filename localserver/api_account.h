#pragma once

namespace localserver {
class LocalServer;

// Plan and usage, the subscription page, account deletion requests, and the public pages.
void registerAccountApi(LocalServer &server);
} // namespace localserver
