# Regenerates every skin into OUT and compares it byte for byte with the
# committed file.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${MAKESKINS} ${THEMES} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "makeskins failed: ${rc}")
endif()
foreach(n RANGE 1 33)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/Skin${n}.she ${COMMITTED}/Skin${n}.she
    RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "Skin${n}.she differs from what makeskins makes of its theme; rerun makeskins")
  endif()
endforeach()
