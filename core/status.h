// Status: the result of every fallible core and history operation.
#pragma once

enum [[nodiscard]] Status : int{
    StatusOk = 0,      StatusInvalidArgument = 1, StatusOutOfMemory = 2,   StatusReadFailed = 3,
    StatusNoData = 4,  StatusInvalidState = 5,    StatusDatabaseError = 6, StatusDatabaseTooNew = 7,
    StatusUnknown = 8,
};

inline constexpr int kStatusCount = 9;
