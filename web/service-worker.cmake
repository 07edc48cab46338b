# Writes the page's service worker from its source (service-worker.js): the
# files it keeps, and a hash of their names and bytes that names its cache.
#   cmake -DPAGE_DIR=... -DPAGE_FILES=a;b;... -DTEMPLATE=... -P service-worker.cmake
set(all "")
foreach(file IN LISTS PAGE_FILES)
  file(SHA256 ${PAGE_DIR}/${file} hash)
  string(APPEND all "${file} ${hash}\n")
endforeach()
string(SHA256 hash "${all}")
string(SUBSTRING ${hash} 0 16 PAGE_HASH)
# The source quotes the list's two ends, so that it is JavaScript as it
# stands (npm run check reads it).
list(JOIN PAGE_FILES "', '" PAGE_FILES)
configure_file(${TEMPLATE} ${PAGE_DIR}/service-worker.js @ONLY)
