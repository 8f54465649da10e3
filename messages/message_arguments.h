// The arguments a catalog text takes, checked against those a caller passes:
// at compile time where the text is named by a constant id, else when the
// call runs. Part of the catalog's formatters (messages.h).
#pragma once

#include <cstddef>
#include <type_traits>

#include "message_argument_kinds.h"  // generated from the catalog's table

// What printf reads for an argument of type T: 's' a string, 'i' an int (or
// what promotes to one), 'L' a 64-bit integer, 'f' a double (or a float);
// '?' for anything else (a std::string, a pointer to something else, a
// scoped enumeration, a long double).
template <class T>
constexpr char message_argument_kind() noexcept {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    return 's';
  } else if constexpr (std::is_same_v<U, double> || std::is_same_v<U, float>) {
    return 'f';
  } else if constexpr (std::is_integral_v<U> && sizeof(U) <= sizeof(int)) {
    return 'i';
  } else if constexpr (std::is_enum_v<U> && std::is_convertible_v<U, int> &&
                       sizeof(U) <= sizeof(int)) {
    return 'i';
  } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) {
    return 'L';
  } else {
    return '?';
  }
}

// The kinds of an argument list, as a text ("" for none).
template <class... Args>
struct MessageArguments {
  static constexpr char kinds[sizeof...(Args) + 1] = {message_argument_kind<Args>()..., '\0'};
};

// True when catalog text `id` takes exactly the arguments `kinds` names; an
// id outside the catalog takes none.
constexpr bool message_arguments_fit(int id, const char* kinds) noexcept {
  constexpr int count = static_cast<int>(sizeof kMessageArgumentKinds / sizeof(const char*));
  const char* wanted = id >= 0 && id < count ? kMessageArgumentKinds[id] : "";
  std::size_t i = 0;
  for (; wanted[i] != '\0' && kinds[i] != '\0'; ++i)
    if (wanted[i] != kinds[i]) return false;
  return wanted[i] == kinds[i];
}

// Not constant: a call of it in a constant evaluation is the compile error
// that names a mismatch.
void the_arguments_do_not_fit_the_catalog_text() noexcept;

// A constant MessageId whose text takes the arguments Args (message_format's
// first parameter): a call with arguments of other kinds, or of another
// number, does not compile.
template <class... Args>
class MessageFormatId {
 public:
  template <class Id>
  requires std::is_same_v<Id, MessageId>
  consteval MessageFormatId(Id id) : id_(id) {
    if (!message_arguments_fit(id, MessageArguments<Args...>::kinds))
      the_arguments_do_not_fit_the_catalog_text();
  }
  constexpr MessageId id() const noexcept { return id_; }

 private:
  MessageId id_;
};
