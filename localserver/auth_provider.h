#pragma once

namespace localserver {
class LocalServer;

// The sign-in provider: OAuth 2.0 authorization code with PKCE (S256) and state.
//   GET  /authorize   a page asking for a name and e-mail (auto_approve=1 skips it, for tests)
//   POST /authorize   the page's form: issues the code and returns to redirect_uri
//   POST /oauth/token code + code_verifier -> access token
//   GET  /userinfo    the profile of the bearer's user
//   GET  /v2/logout   ends the session and returns to returnTo
void registerAuthProvider(LocalServer &server);
} // namespace localserver
