#pragma once

namespace localserver {
class LocalServer;

// AI tools (catalogue, runs, titles) and the user's vocabulary context.
void registerToolsApi(LocalServer &server);
} // namespace localserver
