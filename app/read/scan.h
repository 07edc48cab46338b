// The scanf directives of the dialogue ("%d", "%f", " ", "%c"), following the
// C standard's rules (C17 7.21.6.2) rather than any one C library's.
//
// An input item is the longest run of bytes that is, or is a prefix of, a
// matching sequence; the byte after it stays unread. A failed directive
// leaves its target untouched but consumes the bytes of its item, so "1e+x"
// fails for %f and leaves "x" to be read next.
#pragma once

#include <cstdint>

#include "io/input.h"

namespace cropcost {

// isspace() of the "C" locale, independent of the current locale.
constexpr bool is_c_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// " ": skips any run of white space, possibly none.
inline void skip_space(Input& in) {
    while (is_c_space(in.peek())) {
        in.advance();
    }
}

// "%d". A value beyond the int32 range saturates at its limit.
bool scan_int(Input& in, std::int32_t& value);

// "%f": the strtod subject grammar (decimal, hexadecimal, INF, INFINITY,
// NAN, NAN(chars)), rounded correctly to float. Overflow gives +-infinity and
// underflow +-0, as strtof does. Numerals of any length use constant memory.
bool scan_float(Input& in, float& value);

// "%c": exactly one byte, whatever it is.
inline bool scan_char(Input& in, char& value) {
    const int c = in.peek();
    if (c == Input::end_of_input) {
        return false;
    }
    in.advance();
    value = static_cast<char>(c);
    return true;
}

}  // namespace cropcost
