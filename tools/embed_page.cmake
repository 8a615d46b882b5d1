# Writes OUT, a C++ file that holds the web view's page files of DIR as texts (cmake -P).
set(body "")
function(embed name path type)
  file(READ "${DIR}/${name}" text)
  string(APPEND body "      {\"${path}\", \"${type}\", R\"page(${text})page\"},\n")
  set(body "${body}" PARENT_SCOPE)
endfunction()
embed(index.html "/" "text/html; charset=utf-8")
embed(view.js "/view.js" "text/javascript; charset=utf-8")
embed(view.css "/view.css" "text/css; charset=utf-8")
file(WRITE "${OUT}.new" "// Made by tools/embed_page.cmake from src/web/page; not to be edited.
#include \"web/page_files.h\"

namespace tavi::web {

const std::vector<PageFile>& pageFiles() {
  static const std::vector<PageFile> files = {
${body}  };
  return files;
}

}  // namespace tavi::web
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
