#pragma once

namespace localserver {
class Database;

// Creates every table the server keeps, if missing, and brings the data of an older version up
// to date.
void prepareSchema(Database &db);
} // namespace localserver
