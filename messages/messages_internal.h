// The catalog table's raw lookup (in messages_table.cpp), for messages.cpp only.
#pragma once

// The text at (id, language) with both as plain numbers; "" outside the table.
const char* message_catalog_text(int language, int id) noexcept;
