# The package for the handheld's card: zenthorix-VERSION-mipsel.zip, one folder
# that runs as it is once unzipped. Run with cmake -P and
#   -DRUN_DIR=<build>/run -DZENRUN=<zenrun> -DSTRIP=<strip> -DREADME=<README.txt.in>
#   -DVERSION=<version> -DOUT=<zip>
set(stage ${OUT}.stage)
set(top ${stage}/zenthorix)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${top})

foreach(program ${RUN_DIR}/zenthorix ${ZENRUN})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${STRIP} -o ${top}/${name} ${program} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()

set(files default.a78 help.txt menu.png thumb.png help.png splash.png)
if(EXISTS ${RUN_DIR}/zenthorix.dat)
  list(APPEND files zenthorix.dat)
endif()
foreach(name ${files})
  if(NOT EXISTS ${RUN_DIR}/${name})
    message(FATAL_ERROR "the ready-to-run folder has no ${name}")
  endif()
  file(COPY ${RUN_DIR}/${name} DESTINATION ${top})
endforeach()
file(GLOB skins LIST_DIRECTORIES true ${RUN_DIR}/graphics/*)
if(NOT skins)
  message(FATAL_ERROR "the ready-to-run folder has no keyboard skin")
endif()
file(COPY ${RUN_DIR}/graphics DESTINATION ${top})
# The per-game folders go empty, whatever a run of the build left in them.
foreach(dir save set kbd joy cht txt scr roms hsc)
  file(MAKE_DIRECTORY ${top}/${dir})
endforeach()
configure_file(${README} ${top}/README.txt @ONLY NEWLINE_STYLE CRLF)

file(REMOVE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT} --format=zip zenthorix
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${OUT}")
endif()
file(REMOVE_RECURSE ${stage})
