// What a name in a folder is, looked at without following it: the check that
// keeps the program from reading, writing or deleting through a link that
// leads out of its data folder.
#pragma once

enum FileKind : int {
  FileKindMissing = 0,  // no such name
  FileKindRegular = 1,  // a plain file, itself in the folder it is named in
  FileKindFolder = 2,   // a folder that is no link
  // A symbolic link, a junction or any other reparse point, or a name that
  // the system resolves to another place (Wine shows a Unix symbolic link
  // to a file as that file, but its handle ends at the file linked to).
  FileKindLink = 3,
  FileKindOther = 4,  // a device, a pipe, or a name that cannot be looked at
};

// The kind of the last component of the UTF-8 `path`. Nothing is created,
// changed or followed; a null or empty path is FileKindOther.
FileKind file_kind(const char* path) noexcept;
