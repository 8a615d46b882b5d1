#pragma once
// The page of the web view, its script and its style: files of src/web/page built into the
// program, served from its own origin so that the security policy holds.
#include <string_view>
#include <vector>

namespace tavi::web {

struct PageFile {
  std::string_view path;  // "/", "/view.js", ...
  std::string_view type;  // its Content-Type
  std::string_view text;
};

const std::vector<PageFile>& pageFiles();

}  // namespace tavi::web
