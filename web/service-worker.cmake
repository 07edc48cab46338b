# Writes the page's service worker from its source (service-worker.js): the
# files it keeps, and a hash of their names and bytes that names its cache.
#   cmake -DPAGE_DIR=... -DPAGE_FILES=a;b;... -DTEMPLATE=... -P service-worker.cmake
set(all "")
set(names "")
foreach(file IN LISTS PAGE_FILES)
  file(SHA256 ${PAGE_DIR}/${file} hash)
  string(APPEND all "${file} ${hash}\n")
  list(APPEND names "'${file}'")
endforeach()
string(SHA256 hash "${all}")
string(SUBSTRING ${hash} 0 16 PAGE_HASH)
list(JOIN names ", " PAGE_FILES)
configure_file(${TEMPLATE} ${PAGE_DIR}/service-worker.js @ONLY)
