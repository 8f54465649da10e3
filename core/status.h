// Status: the result of every fallible core and history operation.
#pragma once

enum [[nodiscard]] Status : int{
    StatusOk = 0, StatusInvalidArgument = 1, StatusOutOfMemory = 2, StatusReadFailed = 3,
    StatusNoData = 4, StatusInvalidState = 5, StatusDatabaseError = 6, StatusDatabaseTooNew = 7,
    StatusUnknown = 8,
    // Added after the first release; their texts follow the catalog's first 231 entries.
    StatusBusy = 9,          // the history file stayed locked by another program
    StatusWriteFailed = 10,  // a write, flush or close of a file failed
    StatusDiskFull = 11,     // a write failed for lack of disk space
    StatusTooLarge = 12,     // a file or line above the program's size limit
    StatusCancelled = 13,    // the learner cancelled a long operation
    StatusLinkRefused = 14,  // a file of the data folder is a link to another place
};

inline constexpr int kStatusCount = 15;
