# Assembles every NAME.s of a folder with ca65/ld65 into OUT_DIR/NAME.bin.
# NAME.cfg, when present, is the linker configuration (else default.cfg of the
# folder); NAME.a78args, when present, holds mka78 options and also yields NAME.a78.
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

function(zenthorix_add_roms target src_dir out_dir)
  file(GLOB sources CONFIGURE_DEPENDS ${src_dir}/*.s)
  file(GLOB includes CONFIGURE_DEPENDS ${src_dir}/*.inc ${CMAKE_SOURCE_DIR}/tests/roms/*.inc)
  set(outputs)
  file(MAKE_DIRECTORY ${out_dir})
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    set(cfg ${src_dir}/${name}.cfg)
    if(NOT EXISTS ${cfg})
      set(cfg ${src_dir}/default.cfg)
    endif()
    set(obj ${out_dir}/${name}.o)
    set(bin ${out_dir}/${name}.bin)
    add_custom_command(OUTPUT ${bin}
      COMMAND ${CA65} --cpu 6502 -I ${src_dir} -I ${CMAKE_SOURCE_DIR}/tests/roms -o ${obj} ${src}
      COMMAND ${LD65} -C ${cfg} -o ${bin} ${obj}
      DEPENDS ${src} ${cfg} ${includes}
      COMMENT "Assembling ${name}.s"
      VERBATIM)
    list(APPEND outputs ${bin})
    if(EXISTS ${src_dir}/${name}.a78args)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src_dir}/${name}.a78args)
      file(READ ${src_dir}/${name}.a78args args_text)
      string(STRIP "${args_text}" args_text)
      separate_arguments(args UNIX_COMMAND "${args_text}")
      set(a78 ${out_dir}/${name}.a78)
      add_custom_command(OUTPUT ${a78}
        COMMAND mka78 ${args} ${bin} ${a78}
        DEPENDS ${bin} mka78 ${src_dir}/${name}.a78args
        COMMENT "Writing ${name}.a78"
        VERBATIM)
      list(APPEND outputs ${a78})
    endif()
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
