#pragma once
// A text that should hold a number, a date or a document is not in the
// expected form.

#include <stdexcept>

namespace Clavern {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Clavern
