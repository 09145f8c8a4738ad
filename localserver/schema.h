#pragma once

namespace localserver {
// Creates every table the server keeps, if missing.
extern const char *const kSchema;
} // namespace localserver
