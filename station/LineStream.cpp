/*
 * Gathers written characters in line_ and passes each line to take_ at its newline; an unfinished
 * last line stays held.
 */
#include "station/LineStream.h"

namespace qvr::station {

LineStream::int_type LineStream::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (traits_type::to_char_type(c) == '\n') {
    take_(line_);
    line_.clear();
  } else {
    line_ += traits_type::to_char_type(c);
  }
  return c;
}

}  // namespace qvr::station
