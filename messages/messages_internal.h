// Raw access to the catalog table, for the lookups in messages.cpp only.
#pragma once

// The text at (id, language) with both as plain numbers; "" outside the table.
const char* message_catalog_text(int language, int id) noexcept;
