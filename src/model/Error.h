#pragma once

#include <stdexcept>
#include <string>

namespace quenvale {

// The one error type of the core. Its text is what the user sees.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quenvale
