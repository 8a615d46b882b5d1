#pragma once
// The one byte range of a Range header the web view serves: "bytes=FIRST-LAST", "bytes=FIRST-"
// or "bytes=-SUFFIX". Several ranges, or a header it cannot read, get the whole body: a reply
// is never larger than its document.
#include <cstddef>
#include <string_view>

namespace tavi::web {

struct ByteRange {
  enum Kind { kWhole, kPart, kUnsatisfiable } kind = kWhole;
  size_t first = 0, last = 0;  // kPart: the bytes first to last, both included
};

ByteRange byteRangeOf(std::string_view header, size_t size);

}  // namespace tavi::web
