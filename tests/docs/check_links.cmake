# Checks the links of the project's Markdown files (README.md and every other
# *.md at the top, in docs/ and in tests/): each relative link, inline
# [text](target) or a reference definition [label]: target, must name a file
# or directory of the source tree, and a #fragment must name a heading of the
# Markdown file it points into, as GitHub makes anchors of headings. Links
# with a scheme (https:, mailto:) are not fetched; text in code (fenced
# blocks and `spans`) holds no links. The docs/ files the man page names
# must exist too. Every broken link is listed, then the check fails.
# SOURCE_DIR: the top of the source tree.
cmake_policy(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR (${SOURCE_DIR}) is not a directory")
endif()
cmake_path(SET source_dir NORMALIZE "${SOURCE_DIR}/")

# TEXT split at the first SEPARATOR into HEAD and TAIL; TAIL is empty when
# there is none.
function(split_once text separator head tail)
  string(FIND "${text}" "${separator}" at)
  if(at EQUAL -1)
    set(${head} "${text}" PARENT_SCOPE)
    set(${tail} "" PARENT_SCOPE)
  else()
    string(SUBSTRING "${text}" 0 ${at} before)
    string(LENGTH "${separator}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${text}" ${at} -1 after)
    set(${head} "${before}" PARENT_SCOPE)
    set(${tail} "${after}" PARENT_SCOPE)
  endif()
endfunction()

# How many newlines TEXT holds.
function(newlines_in text out)
  string(REGEX REPLACE "[^\n]" "" newlines "${text}")
  string(LENGTH "${newlines}" n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# TEXT with the lines of its fenced code blocks emptied; every newline is
# kept, so an offset still has its line number.
function(without_fenced_code text out)
  set(kept "")
  set(in_fence FALSE)
  while(NOT text STREQUAL "")
    split_once("${text}" "\n" line text)
    if(line MATCHES "^ ? ? ?(```|~~~)")
      if(in_fence)
        set(in_fence FALSE)
      else()
        set(in_fence TRUE)
      endif()
      set(line "")
    elseif(in_fence)
      set(line "")
    endif()
    string(APPEND kept "${line}\n")
  endwhile()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# TEXT without its code, fenced or in spans: the text that can hold links.
# A span may go on over lines; it is replaced by its newlines.
function(prose_of text out)
  without_fenced_code("${text}" prose)
  while(prose MATCHES "`[^`]*`")
    set(span "${CMAKE_MATCH_0}")
    string(REGEX REPLACE "[^\n]" "" newlines "${span}")
    string(REPLACE "${span}" "${newlines}" prose "${prose}")
  endwhile()
  set(${out} "${prose}" PARENT_SCOPE)
endfunction()

# The anchors GitHub gives the headings of the Markdown file PATH: the
# heading's text (a code span's text without its backticks, a link's text) in
# lower case, without any character but ASCII letters and digits, spaces,
# hyphens and underscores, each space a hyphen; a repeated one gets -1, -2 and
# so on. (GitHub keeps letters beyond ASCII too; no heading here has one.)
function(anchors_of path out)
  file(READ "${path}" text)
  without_fenced_code("${text}" text)
  set(text "\n${text}")
  set(anchors "")
  # One heading at a time: a heading's text may hold ; or [, which a CMake
  # list would not keep.
  while(text MATCHES "\n ? ? ?#+[ \t]+([^\n]*)")
    set(heading "${CMAKE_MATCH_1}")
    split_once("${text}" "${CMAKE_MATCH_0}" skipped text)
    string(REGEX REPLACE "[ \t]+#+[ \t]*$" "" heading "${heading}")
    string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" heading "${heading}")
    string(STRIP "${heading}" heading)
    string(TOLOWER "${heading}" anchor)
    string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
    string(REPLACE " " "-" anchor "${anchor}")
    set(unique "${anchor}")
    set(n 0)
    while("${unique}" IN_LIST anchors)
      math(EXPR n "${n} + 1")
      set(unique "${anchor}-${n}")
    endwhile()
    list(APPEND anchors "${unique}")
  endwhile()
  set(${out} "${anchors}" PARENT_SCOPE)
endfunction()

set(broken "")
set(checked 0)

# Checks TARGET, a link written in FILE (LINE), and adds what is wrong to broken.
function(check_target file line target)
  set(where "${file}:${line}: ${target}")
  string(REGEX REPLACE "^<(.*)>$" "\\1" target "${target}")
  if(target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:" OR target MATCHES "^//")
    return()  # another site's, not fetched
  endif()
  math(EXPR n "${checked} + 1")
  set(checked ${n} PARENT_SCOPE)
  if(target STREQUAL "")
    set(problem "an empty link")
  elseif(target MATCHES "^/")
    set(problem "an absolute path; links are relative to the file")
  else()
    split_once("${target}" "#" path fragment)
    get_filename_component(dir "${source_dir}${file}" DIRECTORY)
    if(path STREQUAL "")
      set(resolved "${source_dir}${file}")
    else()
      cmake_path(SET resolved NORMALIZE "${dir}/${path}")
    endif()
    cmake_path(IS_PREFIX source_dir "${resolved}" NORMALIZE inside)
    if(inside)
      cmake_path(RELATIVE_PATH resolved BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE relative)
    endif()
    if(NOT inside)
      set(problem "outside the source tree")
    elseif(relative MATCHES "^build[^/]*(/|$)")
      set(problem "in a build tree, which a fresh clone does not have")
    elseif(NOT EXISTS "${resolved}")
      set(problem "no such file or directory: ${relative}")
    elseif(NOT fragment STREQUAL "" AND resolved MATCHES "\\.md$")
      anchors_of("${resolved}" anchors)
      if(NOT fragment IN_LIST anchors)
        set(problem "no heading of ${relative} has the anchor #${fragment}")
      endif()
    endif()
  endif()
  if(DEFINED problem)
    set(broken "${broken}  ${where}\n    ${problem}\n" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB markdown RELATIVE "${source_dir}"
  "${source_dir}*.md" "${source_dir}docs/*.md" "${source_dir}tests/*.md")
list(SORT markdown)
if(NOT "README.md" IN_LIST markdown)
  message(FATAL_ERROR "no README.md in ${source_dir}")
endif()

foreach(file IN LISTS markdown)
  file(READ "${source_dir}${file}" text)
  prose_of("${text}" rest)
  set(line 1)
  # Inline links and images, [text](target) or [text](target "title"), and
  # reference definitions, [label]: target at the start of a line.
  set(link_pattern "\\[[^][]*\\]\\([ \t\n]*(<[^>\n]*>|[^ \t\n)]*)[^)]*\\)|\n ? ? ?\\[[^]\n]+\\]:[ \t]*([^ \t\n]+)")
  while(rest MATCHES "${link_pattern}")
    set(match "${CMAKE_MATCH_0}")
    set(target "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    split_once("${rest}" "${match}" before rest)
    newlines_in("${before}" n)
    math(EXPR line "${line} + ${n}")
    # A definition's match starts at the newline before it.
    if(match MATCHES "^\n")
      math(EXPR link_line "${line} + 1")
    else()
      set(link_line ${line})
    endif()
    check_target("${file}" ${link_line} "${target}")
    newlines_in("${match}" n)
    math(EXPR line "${line} + ${n}")
  endwhile()
endforeach()

# The man page names docs/ files by path, with roff's \- for a hyphen.
set(page man/cropcost.1)
file(READ "${source_dir}${page}" roff)
string(REPLACE "\\-" "-" roff "${roff}")
string(REPLACE "\\&" "" roff "${roff}")
string(REGEX MATCHALL "docs/[A-Za-z0-9_.-]+\\.md" named "${roff}")
list(REMOVE_DUPLICATES named)
foreach(path IN LISTS named)
  math(EXPR checked "${checked} + 1")
  if(NOT EXISTS "${source_dir}${path}")
    string(APPEND broken "  ${page}: ${path}\n    no such file\n")
  endif()
endforeach()

list(LENGTH markdown files)
if(NOT broken STREQUAL "")
  message("broken links:\n${broken}")
  message(FATAL_ERROR "some links in the documentation do not resolve")
endif()
message("${checked} links in ${files} Markdown files and the man page resolve")
