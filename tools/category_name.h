// Category names typed by the learner become file names in the exercise
// folder; this turns a name into one that cannot leave that folder.
#pragma once

#include <string>

// Rewrites a UTF-8 category name in place into a file name (without ".txt"):
// path separators, the other characters Windows forbids in file names and
// control characters become "_"; leading dots and trailing spaces, dots,
// U+00A0 and U+3000 go; a name Windows reserves for a device (CON, NUL,
// COM1, ...) gets a leading "_". An empty result means there is no usable
// name.
void category_name_sanitize(std::string* name) noexcept;
