# The layering of the native code, checked on every source's include lines:
#   base/ is the leaf: it includes nothing of the app;
#   platform/ never includes src/ (it learns of the app only through interfaces);
#   the records, the vault, the commands and the command table never include GTK, GDK, WebKit,
#   X11 or platform/, so that they build and test without a display.
# Run as: cmake -DROOT=<source dir> -P check_layering.cmake
if(NOT ROOT)
  message(FATAL_ERROR "check_layering.cmake needs -DROOT=<source dir>")
endif()

set(display_headers "^(gtk|gdk|gdk-pixbuf|webkit|webkit2|jsc|X11)/|^webkit")

# folder;forbidden include pattern;what the rule says
set(rules
    "base|^(src|platform|config)/|base/ includes nothing of the app"
    "base|${display_headers}|base/ includes no display library"
    "platform|^src/|platform/ never includes src/"
    "src/records|^platform/|the records never include platform/"
    "src/records|${display_headers}|the records never include a display library"
    "src/vault|^platform/|the vault never includes platform/"
    "src/vault|${display_headers}|the vault never includes a display library"
    "src/commands|^platform/|the commands never include platform/"
    "src/commands|${display_headers}|the commands never include a display library"
    "src/bindings|^platform/|the command table never includes platform/"
    "src/bindings|${display_headers}|the command table never includes a display library")

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(LENGTH parts count)
  math(EXPR last "${count} - 1")
  list(GET parts ${last} says)
  # The pattern itself may hold "|": it is everything between the folder and the text.
  string(FIND "${rule}" "|" first_bar)
  string(FIND "${rule}" "|" last_bar REVERSE)
  math(EXPR start "${first_bar} + 1")
  math(EXPR length "${last_bar} - ${start}")
  string(SUBSTRING "${rule}" ${start} ${length} pattern)

  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(header MATCHES "${pattern}")
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        list(APPEND violations "${shown}: #include ${header} (${says})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(REMOVE_DUPLICATES violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "layering broken:\n  ${text}")
endif()
message(STATUS "layering kept")
