# Which folder of src/ may include what: a wrong include fails the build's
# tests. Run as: cmake -DSRC=<src folder> -P CheckLayers.cmake
#
# Each rule: files whose path (under src/) matches the first pattern must
# have no include line that matches the second.
set(core "^(settings|text|net|forum|bonus|image)/")
set(RULES
  "${core}=>#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt|ui/|app/)"
  "^session/=>#[ \t]*include[ \t]*[<\"](ui/|app/|Qt(Widgets|Gui)/|Q(Widget|Application|GuiApplication|Painter|Pixmap|Image|Color|Font)[>.])"
  "^ui/common/=>#[ \t]*include[ \t]*\"(ui/(controls|main|bonus|dialogs|archive)|app)/"
  "^ui/controls/=>#[ \t]*include[ \t]*\"(ui/(main|bonus|dialogs|archive)|app)/"
  "^ui/main/=>#[ \t]*include[ \t]*\"(ui/(bonus|dialogs|archive)|app)/"
  "^ui/bonus/=>#[ \t]*include[ \t]*\"(ui/(main|dialogs|archive)|app)/"
  "^ui/dialogs/=>#[ \t]*include[ \t]*\"(ui/(main|bonus|archive)|app)/"
  "^ui/archive/=>#[ \t]*include[ \t]*\"(ui/(main|bonus|dialogs)|app)/"
)
# The main window's header: only the program and the window's own files.
set(WINDOW_HEADER "#[ \t]*include[ \t]*\"ui/main/MainWindow\\.h\"")
set(WINDOW_OWN "^(app/|ui/main/MainWindow[A-Za-z]*\\.(h|cpp)$)")

if(NOT SRC)
  message(FATAL_ERROR "SRC is not set")
endif()
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
if(NOT files)
  message(FATAL_ERROR "no source under ${SRC}")
endif()
set(faults "")
foreach(f ${files})
  file(STRINGS "${SRC}/${f}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(rule ${RULES})
    string(REPLACE "=>" ";" parts "${rule}")
    list(GET parts 0 where)
    list(GET parts 1 what)
    if(f MATCHES "${where}")
      foreach(line ${includes})
        if(line MATCHES "${what}")
          list(APPEND faults "${f}: ${line}")
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT f MATCHES "${WINDOW_OWN}")
    foreach(line ${includes})
      if(line MATCHES "${WINDOW_HEADER}")
        list(APPEND faults "${f}: ${line} (only app/ includes the main window)")
      endif()
    endforeach()
  endif()
endforeach()
list(LENGTH files count)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "${count} files follow the layers")
