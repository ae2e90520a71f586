# Checks docs/messages.md against the table of sentences (kSentences in
# util/sentences.cc): every sentence of the table is a row of the
# document's tables, and every row is a sentence of the table.
#
# A row is a line "| `MESSAGE` | meaning |"; only its MESSAGE is read, with
# the spaces at its ends left out (as are a sentence's). A conversion of a
# pattern ("%s", "%2ld", "%llu") stands for any text of the row, such as a
# placeholder (NAME, N) or the words the program puts there ("classic, xy,
# xye or csv"). A sentence that is a text followed by one "%s" (the usage
# error's "folva: %s") wraps another: a row of one word there is that
# sentence alone, and a longer one must be the other sentence wrapped
# ("folva: unknown option 'OPTION'").
#
# cmake -DSOURCE_DIR=... -P CheckMessagesDoc.cmake
set(table "${SOURCE_DIR}/util/sentences.cc")
set(document "${SOURCE_DIR}/docs/messages.md")
cmake_policy(SET CMP0007 NEW)

set(conversion "%[-+ #0-9.]*[hlzjt]*[a-zA-Z]")

# pattern_regex(PATTERN OUT ANY): a regular expression that matches a row
# showing PATTERN, each conversion matched by ANY.
function(pattern_regex pattern out any)
  set(rest "${pattern}")
  set(regex "")
  while(NOT rest STREQUAL "")
    if(rest MATCHES "^(${conversion})")
      string(LENGTH "${CMAKE_MATCH_1}" length)
      string(APPEND regex "${any}")
    else()
      string(SUBSTRING "${rest}" 0 1 char)
      set(length 1)
      if(char MATCHES "[][.*+?^$(){}|\\]")
        string(APPEND regex "\\${char}")
      else()
        string(APPEND regex "${char}")
      endif()
    endif()
    string(SUBSTRING "${rest}" ${length} -1 rest)
  endwhile()
  set(${out} "${regex}" PARENT_SCOPE)
endfunction()

# The table's patterns, each string literal joined with the next.
file(READ "${table}" text)
string(FIND "${text}" "kSentences[] = {" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${table} holds no kSentences[] table")
endif()
string(SUBSTRING "${text}" ${begin} -1 text)
string(FIND "${text}" "\n};" end)
string(SUBSTRING "${text}" 0 ${end} text)
# A semicolon would split a CMake list: each stands as "<semicolon>" here
# and in the document's rows alike.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REGEX MATCHALL "{Sentence::k[A-Za-z]+,[ \n]*\"[^\"]*\"([ \n]*\"[^\"]*\")*}" rows "${text}")
set(names "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^{Sentence::(k[A-Za-z]+),.*" "\\1" name "${row}")
  string(REGEX REPLACE "^{Sentence::k[A-Za-z]+,[ \n]*\"(.*)\"}$" "\\1" pattern "${row}")
  string(REGEX REPLACE "\"[ \n]*\"" "" pattern "${pattern}")
  if(pattern MATCHES "\\\\")
    message(FATAL_ERROR "${name}'s pattern holds an escape, which this check does not read")
  endif()
  list(APPEND names ${name})
  set(pattern_${name} "${pattern}")
  string(STRIP "${pattern}" stripped)
  pattern_regex("${stripped}" regex_${name} ".+")
  # A wrapping sentence: a text, then one "%s" at its end.
  set(wraps_${name} FALSE)
  if(pattern MATCHES "^[^%]+%s$")
    set(wraps_${name} TRUE)
    string(REGEX REPLACE "^ *(.*)%s$" "\\1" prefix "${pattern}")
    pattern_regex("${prefix}" prefix_${name} "")
  endif()
endforeach()
list(LENGTH names count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} sentences read from ${table}")
endif()

# The document's rows.
file(READ "${document}" document_text)
string(REPLACE ";" "<semicolon>" document_text "${document_text}")
string(REPLACE "\n" ";" all_lines "${document_text}")
set(lines "")
foreach(line IN LISTS all_lines)
  if(line MATCHES "^\\| `")
    list(APPEND lines "${line}")
  endif()
endforeach()
set(failures "")
set(used "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^\\| `([^`]+)` \\|")
    list(APPEND failures "a row whose first cell is not one message: ${line}")
    continue()
  endif()
  string(STRIP "${CMAKE_MATCH_1}" message)
  set(found FALSE)
  foreach(name IN LISTS names)
    if(wraps_${name})
      if(NOT message MATCHES "^${prefix_${name}}(.+)$")
        continue()
      endif()
      set(inner "${CMAKE_MATCH_1}")
      if(NOT inner MATCHES " ")
        list(APPEND used ${name})
        set(found TRUE)
      else()
        foreach(other IN LISTS names)
          if(NOT other STREQUAL name AND NOT wraps_${other} AND inner MATCHES "^${regex_${other}}$")
            list(APPEND used ${name} ${other})
            set(found TRUE)
          endif()
        endforeach()
      endif()
    elseif(message MATCHES "^${regex_${name}}$")
      list(APPEND used ${name})
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    list(APPEND failures "a row that is no sentence of the table: ${message}")
  endif()
endforeach()

foreach(name IN LISTS names)
  list(FIND used ${name} found)
  if(found EQUAL -1)
    list(APPEND failures "a sentence that no row shows (${name}): ${pattern_${name}}")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "docs/messages.md and the table of util/sentences.cc differ:\n  ${failures}")
endif()
