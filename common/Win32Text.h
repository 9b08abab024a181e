#pragma once

#include <string>
#include <string_view>

namespace qvr {

// The tool keeps every text, file names included, in UTF-8; Windows' own
// calls take and give UTF-16, and only these two convert.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// Windows' own text for the error code `error` (GetLastError(), a Winsock
// error), in the user's language, without the line end it comes with.
std::string Win32ErrorText(unsigned long error);

}  // namespace qvr
