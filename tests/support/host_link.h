// Real symbolic links for tests: made with the system's own calls natively,
// and under Wine on the host (a Unix symbolic link, which Wine shows to the
// program as it shows it to a Windows one).
#pragma once

#include <string>
#include <vector>

// Makes a symbolic link at the UTF-8 `link` to `target` (which need not
// exist). False when links cannot be made here: the test then skips.
bool test_make_link(const std::string& target, const std::string& link);

// True under Wine, which shows a Unix link to a file as that file and hides a
// link to nothing.
bool test_under_wine();

// Removes the link itself (never what it leads to); false when it could not.
// Under Wine the system's own calls would delete the file or folder a Unix
// link leads to, so tests remove their links with this before their folder
// is removed.
bool test_remove_link(const std::string& link);

// Removes the links it was given when it goes out of scope.
class TestLinks {
 public:
  TestLinks() = default;
  ~TestLinks();
  TestLinks(const TestLinks&) = delete;
  TestLinks& operator=(const TestLinks&) = delete;

  // test_make_link, remembering the link.
  bool make(const std::string& target, const std::string& link);

 private:
  std::vector<std::string> links_;
};
